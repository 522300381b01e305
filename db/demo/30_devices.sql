-- Text replacements of the shipped layouts, as an office would keep them.
INSERT INTO devicessettings_replacement (deviceid, returnstr, replacementstr)
SELECT d.deviceid, r.returnstr, r.replacementstr
FROM devicessettings d
JOIN (VALUES ('Fixed columns 80', 'داخلی', 'EXT'),
             ('Fixed columns 80', 'شهری', 'CO'),
             ('Fixed columns 132', 'انتقال', 'TRF'),
             ('Fixed columns 132', 'بی پاسخ', 'NA')) AS r (modelname, returnstr, replacementstr)
  ON r.modelname = d.modelname;
