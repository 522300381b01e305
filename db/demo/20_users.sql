-- Demo users beside "Administrator": active and inactive accounts of both
-- genders, for the user window. They belong to no group (their rights come
-- with the groups the demo gives them, if any). Every demo account signs in
-- with the password Demo#1405. Safe to load again: accounts that are already
-- there are kept.

SELECT "SP_Personnel_Insert"(v.userid, 'Demo#1405', v.firstname, v.lastname, v.email, v.active, v.male, v.tel)
FROM (VALUES
    ('m.ahmadi',  'مریم',   'احمدی',   'm.ahmadi@example.com',  true,  false, '021-88001122'),
    ('r.hosseini', 'رضا',   'حسینی',   'r.hosseini@example.com', true,  true,  '021-88001123'),
    ('n.karimi',  'نسرین',  'کریمی',   'n.karimi@example.com',  true,  false, '021-88001124'),
    ('a.rahimi',  'علی',    'رحیمی',   'a.rahimi@example.com',  true,  true,  '0912-3456789'),
    ('s.moradi',  'سعید',   'مرادی',   's.moradi@example.com',  false, true,  '021-88001126'),
    ('z.jafari',  'زهرا',   'جعفری',   'z.jafari@example.com',  false, false, '')
) v(userid, firstname, lastname, email, active, male, tel)
WHERE NOT EXISTS (SELECT 1 FROM personnel p WHERE lower(p.userid) = lower(v.userid));
