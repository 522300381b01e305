-- Three named extensions with six calls of 13 May 2024 and 61 more
-- extensions without calls: the invoice printouts' set.
INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
INSERT INTO extension (extensionname, extensioncode, extensioncatid)
    VALUES ('فروش', 101, 1), ('انبار', 105, 1), ('دفتر', 130, 1);
INSERT INTO extension (extensionname, extensioncode, extensioncatid)
    SELECT 'واحد ' || g, g, 1 FROM generate_series(200, 260) g;
INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط یک', 1, '02155550001', 1);
INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype) VALUES
    (1, '2024-05-13 08:00', 101, '88776655', 60, 1000, 1, 1),
    (2, '2024-05-13 09:00', 101, '03112345678', 120, 25000, 1, 1),
    (3, '2024-05-13 10:00', 101, '09121234567', 30, 3500, 1, 1),
    (4, '2024-05-13 11:00', 105, '88776600', 45, 800, 1, 1),
    (5, '2024-05-13 12:00', 130, '09350000000', 10, 12345, 1, 1),
    (6, '2024-05-13 13:00', 101, '88770000', 50, 0, 1, 0);
