-- User ids and group names: the NFKC key and the scripts a name may be
-- written in (20_users.sql). The key changes, so the unique indexes are
-- made again; twins under the new key, and names the new rule refuses,
-- must be renamed first.

CREATE OR REPLACE FUNCTION name_key(name text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT lower(btrim(regexp_replace(
        translate(normalize(name, NFKC),
                  U&'\064A\0649\0643\0660\0661\0662\0663\0664\0665\0666\0667\0668\0669\200C',
                  U&'\06CC\06CC\06A9\06F0\06F1\06F2\06F3\06F4\06F5\06F6\06F7\06F8\06F9'),
        '[\u0009-\u000d\u0020\u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+', ' ', 'g')))
$$;

-- What the rule finds wrong with a name (made anew from 20_users.sql after
-- the steps; needed here to list the names it refuses).
CREATE OR REPLACE FUNCTION name_fault(name text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE
        WHEN normalize(name, NFKC) !~ '^[A-Za-z0-9\u0621-\u063A\u0641-\u064A\u067E\u0686\u0698\u06A9\u06AF\u06C0\u06CC\u0660-\u0669\u06F0-\u06F9 \u200C._@()-]*$'
            THEN 'a character outside the letters, digits and marks a name may hold'
        WHEN normalize(name, NFKC) ~ '[A-Za-z][^ ._@()-]*[\u0621-\u06FF]|[\u0621-\u06FF][^ ._@()-]*[A-Za-z]'
            THEN 'Latin and Persian letters in one word'
    END
$$;

SELECT pg_temp.refuse_rows(
    'user ids and group names to rename first (what | key or fault | names)',
    $$SELECT 'user ids that read the same', name_key(userid),
             string_agg(format('%s (pid %s)', userid, pid), ', ' ORDER BY pid)
      FROM personnel GROUP BY 2 HAVING count(*) > 1
      UNION ALL
      SELECT 'group names that read the same', name_key(groupname),
             string_agg(format('%s (groupid %s)', groupname, groupid), ', ' ORDER BY groupid)
      FROM usergroups GROUP BY 2 HAVING count(*) > 1
      UNION ALL
      SELECT 'a user id no longer taken', coalesce(name_fault(userid), 'nothing a reader can see'),
             format('%s (pid %s)', userid, pid)
      FROM personnel WHERE name_fault(userid) IS NOT NULL OR name_key(userid) = ''
      UNION ALL
      SELECT 'a group name no longer taken', name_fault(groupname), format('%s (groupid %s)', groupname, groupid)
      FROM usergroups WHERE name_fault(groupname) IS NOT NULL$$);

REINDEX INDEX personnel_userid_key;
REINDEX INDEX usergroups_groupname_key;
ALTER TABLE personnel DROP CONSTRAINT personnel_userid_check;
ALTER TABLE personnel ADD CONSTRAINT personnel_userid_check CHECK (name_key(userid) <> '');
