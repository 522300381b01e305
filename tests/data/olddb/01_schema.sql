-- One schema holds every table and function.
CREATE SCHEMA tirvanta AUTHORIZATION tirvanta_owner;
-- Functions are never runnable by everybody: each is granted on its own (99_grants.sql).
ALTER DEFAULT PRIVILEGES FOR ROLE tirvanta_owner REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
GRANT USAGE ON SCHEMA tirvanta TO tirvanta_app, tirvanta_search, tirvanta_backup;
-- bcrypt for passwords; functions call it as public.crypt / public.gen_salt.
-- Schema public holds nothing else; since PostgreSQL 15 nobody but its owner
-- may create objects in it.
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;
