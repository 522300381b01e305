-- The call rows' view writes the duration and call-type texts out instead of
-- calling call_duration_text and call_type_desc, which the planner inlined
-- once per field of the row at every planning of every call list
-- (40_calls.sql). Same columns, same values: replaced in place.
SET search_path = tirvanta, public;
CREATE OR REPLACE VIEW tirvanta.callrows AS
SELECT c.*, e.extensionid AS extid,
       ROW(c.id, c.calldate::text, to_char(c.calldatetime, 'HH24:MI:SS'), c.calldatetime, c.extension,
           coalesce(e.extensionname, '')::text, c.trunk, coalesce(t.trunktelnumber, '')::text,
           c.dialednumber::text, coalesce(d.extensionname, a.name, '')::text, c.secduration,
           (c.secduration / 3600)::text || 'h' || lpad((c.secduration / 60 % 60)::text, 2, '0') || 'm'
               || lpad((c.secduration % 60)::text, 2, '0') || 's',
           CASE c.calltype WHEN 0 THEN 'ورودی' WHEN 1 THEN 'خروجی' WHEN 2 THEN 'داخلی' ELSE '' END, c.calltype::integer,
           c.command::text, c.cost, c.surveyresult::text, c.recordingfile::text)::tirvanta.callrow AS r
FROM tirvanta.calls c
LEFT JOIN tirvanta.extension e ON e.extensioncode = c.extension
LEFT JOIN tirvanta.trunks t ON t.trunkcode = c.trunk
LEFT JOIN tirvanta.extension d ON d.extensioncode = c.dialedext
LEFT JOIN (SELECT p.digits, p.name FROM tirvanta.addressbook_phone p
           WHERE NOT EXISTS (SELECT 1 FROM tirvanta.addressbook_phone q WHERE q.digits = p.digits AND q.tblkey < p.tblkey)) a
       ON a.digits = c.dialeddigits;
