-- Backups: "SP_Backup" writes a pg_dump (custom format) of this database
-- into a folder as the database server sees it, named
-- "<database> <yyyy-MM-dd>.bak" (an earlier dump of the same day is
-- replaced).
--
-- Running a program on the server needs pg_execute_server_program. Only the
-- role tirvanta_backup has it, and it owns this one function and nothing
-- else. Before anything runs the folder must be an absolute path of plain
-- characters (letters A-Z a-z, digits, "_", "-", ".", blank; no "." or ".."
-- step) inside the configured root; every word of the command is quoted.
-- A failed dump is reported to the caller as "backup failed" and nothing
-- more; its details are in the server log.
--
-- backupconfig is set up with the database (scripts/db: the folder
-- .run/backup of the project and the cluster's socket folder); on another
-- server set it as superuser:
--   root    the folder that holds every permitted backup folder
--   pgdump  the pg_dump program of the server's version
--   dbuser  the role pg_dump signs in as, over the server's own socket and
--           with the server's operating-system user (no password: the
--           server's pg_hba.conf must let that user in locally)
--   dbhost  the server's socket folder (or a host name)

CREATE TABLE backupconfig (
    onerow boolean PRIMARY KEY DEFAULT true CHECK (onerow),
    root   text NOT NULL,
    pgdump text NOT NULL DEFAULT '/usr/lib/postgresql/15/bin/pg_dump',
    dbuser text NOT NULL DEFAULT 'postgres',
    dbhost text NOT NULL
);
INSERT INTO backupconfig (root, dbhost) VALUES (:'backup_root', :'backup_socket');
GRANT SELECT ON backupconfig TO tirvanta_backup;

CREATE FUNCTION "SP_Backup"("@Path" text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET client_min_messages = notice AS $$
DECLARE
    cfg    backupconfig%ROWTYPE;
    folder text := "@Path";
    root   text;
    dbname text := current_database();
    target text;
    cmd    text;
    safe   constant text := '^(/[A-Za-z0-9_. -]+)+$';
BEGIN
    SELECT * INTO cfg FROM backupconfig;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'backups are not set up' USING ERRCODE = '55000';
    END IF;
    root := rtrim(cfg.root, '/');
    folder := rtrim(folder, '/');
    IF folder IS NULL OR folder !~ safe OR folder ~ '(^|/)\.\.?(/|$)' THEN
        RAISE EXCEPTION 'backup folder refused: not a plain absolute path' USING ERRCODE = '42501';
    END IF;
    IF root !~ safe OR root ~ '(^|/)\.\.?(/|$)' THEN
        RAISE EXCEPTION 'backup root is not a plain absolute path' USING ERRCODE = '55000';
    END IF;
    IF folder <> root AND left(folder, length(root) + 1) <> root || '/' THEN
        RAISE EXCEPTION 'backup folder refused: outside the permitted root' USING ERRCODE = '42501';
    END IF;
    IF dbname !~ '^[A-Za-z0-9_-]+$' THEN
        RAISE EXCEPTION 'database name not fit for a file name' USING ERRCODE = '55000';
    END IF;
    IF strpos(cfg.pgdump || cfg.dbuser || cfg.dbhost, '''') > 0 THEN
        RAISE EXCEPTION 'backup configuration holds a quote' USING ERRCODE = '55000';
    END IF;
    target := folder || '/' || dbname || ' ' || to_char(current_date, 'YYYY-MM-DD') || '.bak';
    -- Each word in single quotes; none of them can hold one.
    cmd := format('''%s'' --format=custom --no-password --file=''%s'' --host=''%s'' --port=''%s'' --username=''%s'' --dbname=''%s''',
                  cfg.pgdump, target, cfg.dbhost, current_setting('port'), cfg.dbuser, dbname);
    -- The failure's own text names the command: the server's paths, socket,
    -- port and superuser. The caller learns only that it failed; the details
    -- go to the server log (never to the caller: client_min_messages is
    -- pinned above LOG for the call).
    BEGIN
        EXECUTE format('COPY (SELECT 1 WHERE false) TO PROGRAM %L', cmd);
    EXCEPTION WHEN OTHERS THEN
        RAISE LOG 'SP_Backup of database % failed: % (%)', dbname, SQLERRM, SQLSTATE;
        RAISE EXCEPTION 'backup failed' USING ERRCODE = '58000';
    END;
END $$;

-- The program may run it; then it passes to the role that may run programs.
-- (Changing the owner needs CREATE on the schema for a moment.)
REVOKE ALL ON FUNCTION "SP_Backup"(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION "SP_Backup"(text) TO tirvanta_app;
GRANT CREATE ON SCHEMA tirvanta TO tirvanta_backup;
ALTER FUNCTION "SP_Backup"(text) OWNER TO tirvanta_backup;
REVOKE CREATE ON SCHEMA tirvanta FROM tirvanta_backup;
