-- Made-up calls that stand in for the capture service, over whatever
-- catalogue the database holds (extensions, trunks, tariffs). Session-only
-- functions (pg_temp): load this file, then call them; nothing of it stays in
-- the database. Used by 50_calls.sql (a year of demo calls), by the live feed
-- of scripts/db and by the benchmarks.
--
--   pg_temp.demo_generate(from, to, per_day)  calls from the day of "from" up to
--                                             "to", per_day on an ordinary working day
--   pg_temp.demo_feed_one(chance)             with that chance, one call ending now,
--                                             stored through "SP_Calls_Insert" as the
--                                             capture service would
--
-- The office works Saturday to Wednesday, half of Thursday and hardly on
-- Friday, mostly between 7:30 and 17:00 with a late-morning peak. Of the
-- calls 45 % come in, 40 % go out and 15 % are internal; an incoming call is
-- missed one time in six. Outside numbers are local (8 digits), mobile,
-- inter-city, a few international and service numbers; talk times are
-- log-normal around a minute and a half; outgoing calls are priced by the
-- tariffs (call_cost), as the capture service prices them. Each call leaves
-- its raw line in the log a moment after it ends.

SET search_path = tirvanta, public;

-- Random calls starting at the given moments.
CREATE FUNCTION pg_temp.demo_rows(p_starts timestamp[])
RETURNS TABLE (calldatetime timestamp, calltype smallint, extension integer, trunk integer, dialednumber text,
               secduration integer, command text, recordingfile text, surveyresult text)
LANGUAGE sql VOLATILE AS $$
    WITH lines AS (
        SELECT (SELECT array_agg(e.extensioncode ORDER BY e.extensioncode) FROM tirvanta.extension e) AS exts,
               (SELECT array_agg(t.trunkcode ORDER BY t.trunkcode) FROM tirvanta.trunks t) AS trunks),
    r AS (
        SELECT s.t, random() AS rtype, random() AS rext, random() AS rother, random() AS rtrunk, random() AS rkind,
               random() AS rpre, random() AS rnum, random() AS rd1, random() AS rd2, random() AS rd3,
               random() AS rmiss, random() AS rextra
        FROM unnest(p_starts) AS s(t)),
    c AS (
        SELECT r.*,
               (CASE WHEN r.rtype < 0.45 THEN 0 WHEN r.rtype < 0.85 THEN 1 ELSE 2 END)::smallint AS ct,
               -- A few extensions are much busier than the rest.
               l.exts[1 + floor(cardinality(l.exts) * r.rext ^ 1.7)::integer] AS ext,
               l.exts[1 + floor(cardinality(l.exts) * r.rother)::integer] AS other,
               coalesce(l.trunks[1 + floor(cardinality(l.trunks) * r.rtrunk)::integer], 0) AS trk
        FROM r, lines l),
    d AS (
        SELECT c.*,
               CASE WHEN c.ct = 2 THEN coalesce(c.other, 0)::text
                    WHEN c.rkind < 0.55 THEN (2 + floor(c.rpre * 7))::text || lpad(floor(c.rnum * 1e7)::text, 7, '0')
                    WHEN c.rkind < 0.85 THEN (ARRAY['0912', '0935', '0921', '0919', '0901', '0990'])[1 + floor(c.rpre * 6)::integer]
                                             || lpad(floor(c.rnum * 1e7)::text, 7, '0')
                    WHEN c.rkind < 0.97 OR c.ct = 0 THEN '0' || (ARRAY['31', '51', '71', '41', '11', '13', '17', '26'])[1 + floor(c.rpre * 8)::integer]
                                             || lpad(floor(c.rnum * 1e8)::text, 8, '0')
                    WHEN c.rkind < 0.99 THEN (ARRAY['0044', '00971', '0049', '0090'])[1 + floor(c.rpre * 4)::integer]
                                             || lpad(floor(c.rnum * 1e9)::text, 9, '0')
                    ELSE (ARRAY['118', '110', '125', '137', '199'])[1 + floor(c.rpre * 5)::integer] END AS num,
               (c.ct = 0 AND c.rmiss < 0.17) OR (c.ct = 1 AND c.rmiss < 0.10) OR (c.ct = 2 AND c.rmiss < 0.08) AS unanswered
        FROM c)
    SELECT d.t, d.ct, d.ext, CASE WHEN d.ct = 2 THEN 0 ELSE d.trk END, d.num,
           CASE WHEN d.unanswered THEN 0
                WHEN d.num ~ '^1[0-9]{2}$' THEN 5 + floor(d.rd1 * 40)::integer
                ELSE least(5400, greatest(3, round(exp(ln(75) + 0.95 * ((d.rd1 + d.rd2 + d.rd3 - 1.5) * 2)))))::integer END,
           CASE WHEN d.unanswered AND d.ct = 0 THEN 'NA' ELSE '' END,
           CASE WHEN NOT d.unanswered AND d.ct <> 2 AND d.rextra < 0.15
                THEN 'rec-' || to_char(d.t, 'YYYYMMDD-HH24MISS') || '-' || d.ext || '.wav' ELSE '' END,
           -- Survey answers come from the Asterisk records of the recorded calls (demo/55_asterisk.sql).
           ''::text
    FROM d
    WHERE d.ext IS NOT NULL
$$;

-- The raw line of a call, in the form "SP_Calls_Insert" reads.
CREATE FUNCTION pg_temp.demo_line(t timestamp, calltype smallint, extension integer, trunk integer,
                                  number text, seconds integer, command text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT to_char(t, 'YYYY/MM/DD HH24:MI:SS') || ' ' || (ARRAY['I', 'O', 'N'])[calltype + 1] || ' ' || extension
        || ' ' || trunk || ' ' || number || ' ' || (seconds / 3600) || ':' || lpad((seconds / 60 % 60)::text, 2, '0')
        || ':' || lpad((seconds % 60)::text, 2, '0') || CASE WHEN command <> '' THEN ' ' || command ELSE '' END
$$;

-- Start moments of a day's calls.
CREATE FUNCTION pg_temp.demo_starts(p_day date, p_per_day integer) RETURNS SETOF timestamp
LANGUAGE sql VOLATILE AS $$
    SELECT date_trunc('second', p_day + CASE WHEN random() < 0.06 THEN random() * interval '24 hours'
                        ELSE interval '7 hours 30 minutes' + ((random() + random()) / 2) ^ 1.3 * interval '9 hours 30 minutes' END)
    FROM generate_series(1, round(p_per_day
                                  * CASE extract(dow FROM p_day) WHEN 5 THEN 0.06 WHEN 4 THEN 0.45 ELSE 1 END
                                  * (0.8 + 0.4 * random()))::integer)
$$;

CREATE FUNCTION pg_temp.demo_generate(p_from timestamp, p_to timestamp, p_per_day integer) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
    m     date;
    added bigint;
    total bigint := 0;
BEGIN
    -- A month at a time, in call order, so keys rise with time as the capture service stores them.
    FOR m IN SELECT generate_series(date_trunc('month', p_from), p_to, interval '1 month')::date LOOP
        WITH starts AS (
            SELECT s AS t
            FROM generate_series(greatest(m, p_from::date), least((m + interval '1 month')::date - 1, p_to::date), interval '1 day') d,
                 LATERAL pg_temp.demo_starts(d::date, p_per_day) s
            WHERE s >= p_from AND s < p_to),
        ins AS (
            INSERT INTO tirvanta.calls (calldatetime, calltype, extension, trunk, dialednumber, originalnumber, secduration,
                                        cost, command, recordingfile, surveyresult)
            SELECT r.calldatetime, r.calltype, r.extension, r.trunk, r.dialednumber, r.dialednumber, r.secduration,
                   CASE WHEN r.calltype = 1 THEN tirvanta.call_cost(r.extension, r.trunk, r.dialednumber, r.secduration) ELSE 0 END,
                   r.command, r.recordingfile, r.surveyresult
            FROM pg_temp.demo_rows((SELECT array_agg(t ORDER BY t) FROM starts)) r
            ORDER BY r.calldatetime
            RETURNING *)
        INSERT INTO tirvanta.callslog (logdate, calllog)
        SELECT i.calldatetime + make_interval(secs => i.secduration + 2),
               pg_temp.demo_line(i.calldatetime, i.calltype, i.extension, i.trunk, i.dialednumber, i.secduration, i.command)
        FROM ins i ORDER BY i.id;
        GET DIAGNOSTICS added = ROW_COUNT;
        total := total + added;
    END LOOP;
    RETURN total;
END $$;

CREATE FUNCTION pg_temp.demo_feed_one(p_chance double precision) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    r    record;
    id   integer;
BEGIN
    IF random() >= p_chance THEN
        RETURN NULL;
    END IF;
    SELECT * INTO r FROM pg_temp.demo_rows(ARRAY[localtimestamp(0)]);
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    -- The exchange reports a call when it ends.
    SELECT "@ID" INTO id FROM tirvanta."SP_Calls_Insert"(
        pg_temp.demo_line(r.calldatetime - make_interval(secs => r.secduration), r.calltype, r.extension, r.trunk,
                          r.dialednumber, r.secduration, r.command));
    RETURN id;
END $$;
