-- One schema holds every table and function.
CREATE SCHEMA tirvanta AUTHORIZATION tirvanta_owner;
-- Functions are never runnable by everybody: each is granted on its own (99_grants.sql).
ALTER DEFAULT PRIVILEGES FOR ROLE tirvanta_owner REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
GRANT USAGE ON SCHEMA tirvanta TO tirvanta_app, tirvanta_search, tirvanta_backup;
-- bcrypt for passwords; functions call it as public.crypt / public.gen_salt.
-- Schema public holds nothing else; since PostgreSQL 15 nobody but its owner
-- may create objects in it.
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;

-- The schema version: the number of the last step of db/upgrade/ that this
-- database's tables are at (scripts/db passes it in as schema_version; an
-- upgrade advances it step by step). One row.
CREATE TABLE schemainfo (
    one     boolean PRIMARY KEY DEFAULT true CHECK (one),
    version integer NOT NULL
);
INSERT INTO schemainfo (version) VALUES (:schema_version);

-- The program compares it with the version it was built for at sign-in.
CREATE FUNCTION "SP_SchemaVersion"(OUT "@Version" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT version FROM schemainfo;
$$;
