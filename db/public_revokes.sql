-- Run as superuser in each program database, after every NN_ file (by
-- scripts/db create): what PostgreSQL and the extensions in schema public
-- give every role, taken back. The program's login runs the SP_ functions
-- and nothing else; the extension functions are called only from the
-- owner's SECURITY DEFINER functions, so the owner alone is given the ones
-- it calls. Only a superuser may do this: the catalogue's functions and
-- those of an extension a non-superuser created belong to the bootstrap
-- superuser.
\set ON_ERROR_STOP 1
DO $$
DECLARE f record;
BEGIN
  -- Large objects: the program keeps none, and a login that may make them
  -- can fill the server's disk outside every table.
  FOR f IN SELECT p.oid::regprocedure AS sig
           FROM pg_proc p
           WHERE p.pronamespace = 'pg_catalog'::regnamespace
             AND (p.proname LIKE 'lo\_%' OR p.proname IN ('loread', 'lowrite'))
  LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f.sig);
  END LOOP;
  -- pgcrypto and pg_trgm. An index that uses an operator class needs no
  -- EXECUTE on its support functions, so the trigram index keeps working.
  FOR f IN SELECT p.oid::regprocedure AS sig
           FROM pg_proc p
           JOIN pg_depend d ON d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e'
           JOIN pg_extension e ON e.oid = d.refobjid
           WHERE e.extnamespace = 'public'::regnamespace
  LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f.sig);
  END LOOP;
END $$;
-- The password hashing of db/20_users.sql.
GRANT EXECUTE ON FUNCTION public.crypt(text, text), public.gen_salt(text, integer) TO tirvanta_owner;
