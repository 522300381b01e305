-- From a database made before versions were kept (the first release's
-- db/, up to the version that brought this folder) to version 1. Every
-- statement holds whether or not the database already has what it makes.

-- The schema version itself (01_schema.sql).
CREATE TABLE IF NOT EXISTS schemainfo (
    one     boolean PRIMARY KEY DEFAULT true CHECK (one),
    version integer NOT NULL
);
INSERT INTO schemainfo (version) VALUES (0) ON CONFLICT DO NOTHING;

-- User ids and group names compare as a reader sees them (20_users.sql).
CREATE OR REPLACE FUNCTION name_trim(name text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT regexp_replace(name, '^[\u0009-\u000d\u0020\u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+|[\u0009-\u000d\u0020\u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+$', '', 'g')
$$;

CREATE OR REPLACE FUNCTION name_key(name text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT lower(btrim(regexp_replace(
        translate(name,
                  U&'\064A\0649\0643\00AD\061C\200B\200C\200D\200E\200F\202A\202B\202C\202D\202E\2060\2066\2067\2068\2069\FEFF',
                  U&'\06CC\06CC\06A9'),
        '[\u0009-\u000d\u0020\u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+', ' ', 'g')))
$$;

SELECT pg_temp.refuse_rows(
    'user ids and group names to rename first (what | key | names)',
    $$SELECT 'user ids that read the same', name_key(userid),
             string_agg(format('%s (pid %s)', userid, pid), ', ' ORDER BY pid)
      FROM personnel GROUP BY 2 HAVING count(*) > 1
      UNION ALL
      SELECT 'group names that read the same', name_key(groupname),
             string_agg(format('%s (groupid %s)', groupname, groupid), ', ' ORDER BY groupid)
      FROM usergroups GROUP BY 2 HAVING count(*) > 1
      UNION ALL
      SELECT 'a user id with nothing a reader can see', '', format('%s (pid %s)', userid, pid)
      FROM personnel WHERE name_key(userid) = ''$$);

ALTER TABLE personnel DROP CONSTRAINT IF EXISTS personnel_userid_check;
ALTER TABLE personnel ADD CONSTRAINT personnel_userid_check CHECK (name_key(userid) <> '');
ALTER TABLE personnel ADD COLUMN IF NOT EXISTS rowversion integer NOT NULL DEFAULT 1;
DROP INDEX IF EXISTS personnel_userid_key;
CREATE UNIQUE INDEX personnel_userid_key ON personnel (name_key(userid));

-- The protected group is known by its flag, no longer by its name.
ALTER TABLE usergroups ADD COLUMN IF NOT EXISTS isprotected boolean NOT NULL DEFAULT false;
UPDATE usergroups SET isprotected = true
WHERE groupname = 'مدیر سیستم' AND NOT EXISTS (SELECT 1 FROM usergroups WHERE isprotected);
CREATE UNIQUE INDEX IF NOT EXISTS usergroups_groupname_key ON usergroups (name_key(groupname));
CREATE UNIQUE INDEX IF NOT EXISTS usergroups_one_protected ON usergroups (isprotected) WHERE isprotected;

-- The exchange's address may be an IPv6 address or a host name.
ALTER TABLE sysparams ALTER COLUMN centralphoneipaddress TYPE varchar(253);

-- Asterisk's CDR module leaves a sequence default alone but fills an
-- identity column: the key becomes a serial, keeping its numbers.
DO $$
DECLARE
    next bigint;
BEGIN
    IF EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = 'asterisk_cdr'::regclass
               AND attname = 'acctid' AND attidentity <> '') THEN
        next := (SELECT last_value + CASE WHEN is_called THEN 1 ELSE 0 END FROM asterisk_cdr_acctid_seq);
        ALTER TABLE asterisk_cdr ALTER COLUMN acctid DROP IDENTITY;
        CREATE SEQUENCE asterisk_cdr_acctid_seq AS integer OWNED BY asterisk_cdr.acctid;
        PERFORM setval('asterisk_cdr_acctid_seq', greatest(next, (SELECT coalesce(max(acctid), 0) + 1 FROM asterisk_cdr)), false);
        ALTER TABLE asterisk_cdr ALTER COLUMN acctid SET DEFAULT nextval('asterisk_cdr_acctid_seq');
    END IF;
END $$;

-- What an address-book import has already stored, batch by batch.
CREATE TABLE IF NOT EXISTS addressbook_import (
    importkey uuid      NOT NULL,
    batch     integer   NOT NULL,
    added     integer   NOT NULL,
    failed    integer[] NOT NULL,
    donedate  timestamp NOT NULL DEFAULT localtimestamp,
    PRIMARY KEY (importkey, batch)
);
