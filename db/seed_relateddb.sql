-- The type-0 related database is this database itself; run by scripts/db
-- with the protected values as psql variables.
SET search_path = tirvanta, public;
INSERT INTO relateddbs (dbtype, dbname, dbdescription, servername, dbuserid, dbpassword)
VALUES (0, :'db', 'پایگاه داده ولمورا تیروانتا', :'server', :'user', :'password')
ON CONFLICT (dbtype) DO UPDATE
   SET dbname = EXCLUDED.dbname, servername = EXCLUDED.servername,
       dbuserid = EXCLUDED.dbuserid, dbpassword = EXCLUDED.dbpassword;
