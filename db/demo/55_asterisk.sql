-- Demo Asterisk records: the survey answers a caller may press, and one record
-- per recorded demo call (so loaded after the demo calls), with an answer for
-- most recorded incoming calls. The records' triggers give those calls their
-- survey results. Not part of the template.

INSERT INTO tirvanta.asterisk_survey_answer (userfield, description)
VALUES ('1', 'عالی'), ('2', 'خوب'), ('3', 'متوسط'), ('4', 'ضعیف')
ON CONFLICT DO NOTHING;

INSERT INTO tirvanta.asterisk_cdr (calldate, clid, src, dst, dcontext, channel, dstchannel, lastapp, lastdata,
                                   duration, billsec, disposition, amaflags, accountcode, uniqueid, userfield,
                                   recordingfile)
SELECT c.calldatetime,
       CASE WHEN c.calltype = 0 THEN '"' || c.dialednumber || '" <' || c.dialednumber || '>' ELSE c.extension::text END,
       CASE WHEN c.calltype = 0 THEN c.dialednumber ELSE c.extension::text END,
       CASE WHEN c.calltype = 0 THEN c.extension::text ELSE c.dialednumber END,
       CASE WHEN c.calltype = 0 THEN 'from-trunk' ELSE 'from-internal' END,
       CASE WHEN c.calltype = 0 THEN 'SIP/trunk' || c.trunk ELSE 'SIP/' || c.extension END || '-' || lpad(to_hex(c.id), 8, '0'),
       CASE WHEN c.calltype = 0 THEN 'SIP/' || c.extension ELSE 'SIP/trunk' || c.trunk END || '-' || lpad(to_hex(c.id + 1), 8, '0'),
       'Dial', CASE WHEN c.calltype = 0 THEN 'SIP/' || c.extension || ',30' ELSE 'SIP/trunk' || c.trunk || '/' || c.dialednumber END,
       c.secduration + 4 + (c.id % 11), c.secduration, 'ANSWERED', 3, '',
       extract(epoch FROM c.calldatetime)::bigint || '.' || c.id,
       -- Seven in ten callers answer the survey, most of them content.
       CASE WHEN c.calltype = 0 AND c.p < 0.7 THEN
            CASE WHEN c.p < 0.28 THEN '1' WHEN c.p < 0.5 THEN '2' WHEN c.p < 0.63 THEN '3' ELSE '4' END
            ELSE '' END,
       c.recordingfile
FROM (SELECT k.*, random() AS p FROM tirvanta.calls k WHERE k.recordingfile <> '') c
ORDER BY c.calldatetime;

ANALYZE tirvanta.asterisk_cdr;
