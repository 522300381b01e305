-- Three exchange models in place of the shipped ones, two with replacements.
DELETE FROM devicessettings;
INSERT INTO devicessettings (deviceid, modelname, timepos, timeformat, timeequal, dateformat, durationformat,
                             extensionpos, filterpos2, maxstringlen, minstringlen, recognizeoutstring) VALUES
    (1, 'Alpha', 5, 'HH:mm:ss', 3, 'MM/dd/yy', 'mm:ss', 250, 250, 300, 2, 'OUT'),
    (2, 'Beta', 7, 'HH:MM:SS', 9, 'yyyy-MM-dd', 'sssss', 1, 0, 0, 0, ''),
    (3, 'Gamma', 1, 'hh:mm', 1, 'ddMM', 'hmmss', 2, 3, 4, 5, 'G');
INSERT INTO devicessettings_replacement (deviceid, returnstr, replacementstr) VALUES
    (1, 'داخلی', 'EXT'), (1, 'شهری', 'CO'), (3, 'تنها', 'ONE');
