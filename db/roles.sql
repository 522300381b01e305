-- Cluster-wide roles; run as superuser. Safe to run again.
\set ON_ERROR_STOP 1
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tirvanta_owner') THEN
    CREATE ROLE tirvanta_owner NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tirvanta_search') THEN
    CREATE ROLE tirvanta_search NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tirvanta_backup') THEN
    CREATE ROLE tirvanta_backup NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tirvanta_app') THEN
    CREATE ROLE tirvanta_app LOGIN;
  END IF;
END $$;
ALTER ROLE tirvanta_app WITH LOGIN PASSWORD :'app_password';
-- The program calls the SP_ functions by their bare names. It sets the same
-- path on each of its connections as well, since the login may change its
-- own default; this one serves other clients signing in as the login.
ALTER ROLE tirvanta_app SET search_path = tirvanta, pg_temp;
-- The owner creates the functions that run as the search and backup roles.
GRANT tirvanta_search TO tirvanta_owner;
GRANT tirvanta_backup TO tirvanta_owner;
-- Membership is only for handing functions over: the owner must not inherit
-- the right to run server programs (nor the search role's rights), so that
-- no function running as the owner can reach them.
ALTER ROLE tirvanta_owner NOINHERIT;
GRANT pg_execute_server_program TO tirvanta_backup;
-- No database of the cluster lets every role in or gives it temporary
-- tables: the template and maintenance databases included. A database made
-- later starts open again (its rights are not copied from its template), so
-- whoever creates one revokes the same and grants CONNECT to the program's
-- login on the program's own database only (scripts/db create, the tests).
DO $$
DECLARE d record;
BEGIN
  FOR d IN SELECT datname FROM pg_database LOOP
    BEGIN
      EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', d.datname);
    EXCEPTION WHEN invalid_catalog_name OR internal_error THEN
      -- Dropped meanwhile by another session ("tuple concurrently
      -- deleted"): a database that is gone needs nothing revoked.
      NULL;
    END;
  END LOOP;
END $$;
