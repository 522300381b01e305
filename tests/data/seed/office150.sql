-- An office's catalogue: 150 extensions (200 to 349) and 16 trunks (0 to 15).
INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
INSERT INTO extension (extensionname, extensioncode, extensioncatid)
    SELECT 'داخلی واحد ' || g, 200 + g, 1 FROM generate_series(0, 149) g;
INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid)
    SELECT 'خط ' || g, g, '021' || (44000000 + g)::text, 1 FROM generate_series(0, 15) g;
