-- Demo calls: a year of an office's calls up to now over the demo catalogue,
-- with their raw lines, as the capture service would have stored them. Not
-- part of the template; loaded after the demo catalogue.
\ir generator.sql

SELECT pg_temp.demo_generate(localtimestamp - interval '1 year', localtimestamp, 600);

-- The account "Administrator" sees every demo extension in the live list.
INSERT INTO tirvanta.extensionpermissions (pid, extensionid)
SELECT p.pid, e.extensionid
FROM tirvanta.personnel p CROSS JOIN tirvanta.extension e
WHERE p.userid = 'Administrator'
ON CONFLICT DO NOTHING;

ANALYZE tirvanta.calls;
ANALYZE tirvanta.callslog;
