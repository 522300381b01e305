-- The related databases: where the program finds its own database (type 0)
-- and the others. Server name, user id and password are kept in the
-- program's protected text form and unprotected by the program.
CREATE TABLE relateddbs (
    dbtype        integer PRIMARY KEY CHECK (dbtype BETWEEN 0 AND 65535),
    dbname        varchar(50)  NOT NULL,
    dbdescription varchar(100),
    servername    varchar(100),
    dbuserid      varchar(50),
    dbpassword    varchar(80)
);

CREATE FUNCTION "SP_RelatedDBs_Get"(
    "@DBType" integer,
    OUT "@DBName" text, OUT "@DBDescription" text, OUT "@ServerName" text,
    OUT "@DBUserID" text, OUT "@DBPassword" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT d.dbname, d.dbdescription, d.servername, d.dbuserid, d.dbpassword
    FROM (SELECT 1) one LEFT JOIN relateddbs d ON d.dbtype = "@DBType";
$$;

-- The program's own database first; at most eleven rows are read.
CREATE FUNCTION "SP_RelatedDBs_GetAll"()
RETURNS TABLE ("DBType" integer, "DBName" text, "DBDescription" text,
               "ServerName" text, "DBUserID" text, "DBPassword" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT dbtype, dbname, dbdescription, servername, dbuserid, dbpassword
    FROM relateddbs ORDER BY dbtype LIMIT 11;
$$;
