-- Demo user groups beside the seeded "مدیر سیستم": a few office staff as
-- members and the rights each group holds. The staff accounts get a random
-- password that nobody knows (an administrator sets a real one when needed);
-- accounts that are already there under the same user id are kept as they
-- are. Safe to load again.

INSERT INTO personnel (userid, passwordhash, firstname, lastname, gender, accountstatus)
SELECT v.userid, password_hash(gen_random_uuid()::text), v.firstname, v.lastname, v.gender, true
FROM (VALUES
    ('s.ahmadi',  'سارا',  'احمدی',  false),
    ('r.nouri',   'رضا',   'نوری',   true),
    ('m.kazemi',  'مینا',  'کاظمی',  false),
    ('a.karimi',  'علی',   'کریمی',  true),
    ('n.hosseini','نرگس',  'حسینی',  false)
) v(userid, firstname, lastname, gender)
WHERE NOT EXISTS (SELECT 1 FROM personnel p WHERE lower(p.userid) = lower(v.userid));

INSERT INTO personnelpasswords (pid, passwordhash)
SELECT p.pid, p.passwordhash FROM personnel p
WHERE p.userid IN ('s.ahmadi', 'r.nouri', 'm.kazemi', 'a.karimi', 'n.hosseini')
  AND NOT EXISTS (SELECT 1 FROM personnelpasswords h WHERE h.pid = p.pid);

INSERT INTO usergroups (groupname)
SELECT v.name FROM (VALUES ('اپراتورها'), ('حسابداری'), ('سرپرستان')) v(name)
WHERE NOT EXISTS (SELECT 1 FROM usergroups g WHERE g.groupname = v.name);

INSERT INTO groupspersons (groupid, pid)
SELECT g.groupid, p.pid
FROM (VALUES
    ('اپراتورها', 's.ahmadi'),
    ('اپراتورها', 'r.nouri'),
    ('اپراتورها', 'n.hosseini'),
    ('حسابداری', 'm.kazemi'),
    ('حسابداری', 'a.karimi'),
    ('سرپرستان', 'a.karimi')
) v(groupname, userid)
JOIN usergroups g ON g.groupname = v.groupname
JOIN personnel p ON p.userid = v.userid
ON CONFLICT (groupid, pid) DO NOTHING;

-- Facility: read, write, delete, modify, print.
INSERT INTO groupspermissions (groupid, facilityid, reading, writing, deleting, modify, printing)
SELECT g.groupid, v.facility, v.r, v.w, v.d, v.m, v.p
FROM (VALUES
    ('اپراتورها', 200, true,  false, false, false, false),
    ('اپراتورها', 220, true,  true,  true,  true,  true),
    ('اپراتورها', 221, true,  false, false, false, false),
    ('حسابداری',  200, true,  false, false, false, true),
    ('حسابداری',  210, true,  false, false, false, true),
    ('حسابداری',  220, true,  true,  false, true,  false),
    ('سرپرستان',  101, true,  false, false, false, false),
    ('سرپرستان',  102, true,  false, false, false, false),
    ('سرپرستان',  104, true,  true,  true,  false, false),
    ('سرپرستان',  200, true,  false, true,  false, true),
    ('سرپرستان',  210, true,  false, false, false, true),
    ('سرپرستان',  245, true,  false, false, false, true)
) v(groupname, facility, r, w, d, m, p)
JOIN usergroups g ON g.groupname = v.groupname
ON CONFLICT (groupid, facilityid) DO NOTHING;
