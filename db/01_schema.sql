-- One schema holds every table and function.
CREATE SCHEMA tirvanta AUTHORIZATION tirvanta_owner;
-- Functions are never runnable by everybody: each is granted on its own (99_grants.sql).
ALTER DEFAULT PRIVILEGES FOR ROLE tirvanta_owner REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA tirvanta TO tirvanta_app, tirvanta_search, tirvanta_backup;
-- bcrypt for passwords; functions call it as public.crypt / public.gen_salt.
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;
