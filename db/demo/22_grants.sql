-- Demo extension grants: "n.karimi" (sales) sees the calls of the sales
-- extensions and of the customer desk in the live list; "Administrator" sees
-- every extension (given with the demo calls). Safe to load again.

INSERT INTO extensionpermissions (pid, extensionid)
SELECT p.pid, e.extensionid
FROM personnel p JOIN extension e ON e.extensioncode IN (120, 121, 122, 123, 127)
WHERE p.userid = 'n.karimi'
ON CONFLICT DO NOTHING;
