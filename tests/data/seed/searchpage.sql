-- Three extensions, two trunks and the calls the search page's tests look
-- for: five on 13 May 2024, one the day after, one ten days before, and 70
-- in the days before that.
INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
INSERT INTO extension (extensionname, extensioncode, extensioncatid)
    VALUES ('فروش', 101, 1), ('O''Neil', 102, 1), ('انبار', 103, 1);
INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid)
    VALUES ('خط یک', 1, '02155550001', 1), ('خط دو', 2, '02155550002', 1);
INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, command,
                   recordingfile, surveyresult) VALUES
    (1, '2024-05-13 08:00', 101, '02188776655', 65, 0, 1, 0, '', '', ''),
    (2, '2024-05-13 09:00', 101, '09121234567', 120, 1500.5, 1, 1, '', 'rec-2.wav', 'عالی'),
    (3, '2024-05-13 10:00', 102, '02133334444', 0, 0, 2, 0, '', '', ''),
    (4, '2024-05-13 11:00', 102, '103', 30, 0, 0, 2, '', '', ''),
    (5, '2024-05-13 23:59:30', 103, '021445566', 40, 300, 2, 1, '', '', ''),
    (6, '2024-05-14 09:00', 101, '09350000000', 10, 0, 1, 0, 'NA', '', ''),
    (7, '2024-05-03 12:00', 103, '02112345678', 50, 800, 1, 1, '', '', '');
INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype)
    SELECT 100 + g, timestamp '2024-04-24 08:00' + g * interval '5 minutes', 103, '0216000' || lpad(g::text, 4, '0'),
           g, g * 10, 2, 1 FROM generate_series(1, 70) g;
