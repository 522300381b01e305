-- Counts and sums of the calls, kept in step with every change by statement
-- triggers on calls (40_calls.sql), and the functions that read them over
-- any range. The lists and reports of 43_calllists.sql to 46_traffic.sql
-- read them instead of the calls.

-- Calls per day and call type, kept by the triggers below, so that today's
-- counters and the all-lines traffic of a week, a month or a year read a few
-- rows instead of scanning the calls. Statement triggers with transition
-- tables: a bulk load costs one grouped write per statement.
CREATE TABLE callsperday (
    day      date     NOT NULL,
    calltype smallint NOT NULL,
    cnt      integer  NOT NULL,
    missed   integer  NOT NULL,
    PRIMARY KEY (day, calltype)
);

CREATE FUNCTION callsperday_count() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF TG_OP IN ('DELETE', 'UPDATE') THEN
        INSERT INTO callsperday AS s (day, calltype, cnt, missed)
        SELECT o.calldatetime::date, o.calltype, -count(*), -count(*) FILTER (WHERE o.missed) FROM old_rows o GROUP BY 1, 2
        ON CONFLICT (day, calltype) DO UPDATE SET cnt = s.cnt + excluded.cnt, missed = s.missed + excluded.missed;
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
        INSERT INTO callsperday AS s (day, calltype, cnt, missed)
        SELECT n.calldatetime::date, n.calltype, count(*), count(*) FILTER (WHERE n.missed) FROM new_rows n GROUP BY 1, 2
        ON CONFLICT (day, calltype) DO UPDATE SET cnt = s.cnt + excluded.cnt, missed = s.missed + excluded.missed;
    END IF;
    RETURN NULL;
END $$;

CREATE TRIGGER calls_perday_insert AFTER INSERT ON calls REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION callsperday_count();
CREATE TRIGGER calls_perday_update AFTER UPDATE ON calls REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION callsperday_count();
CREATE TRIGGER calls_perday_delete AFTER DELETE ON calls REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION callsperday_count();
-- Emptying the calls empties the counts.
CREATE FUNCTION callsperday_clear() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    DELETE FROM callsperday;
    RETURN NULL;
END $$;
CREATE TRIGGER calls_perday_truncate AFTER TRUNCATE ON calls
    FOR EACH STATEMENT EXECUTE FUNCTION callsperday_clear();

-- Per-day sums by extension and by trunk (callsextday, callstrunkday), so
-- that reports over months and years read one row per line and day instead
-- of every call. Each row holds, per call type (in / out / int), the count,
-- the talk time and the cost, the missed count, and for the outgoing calls
-- the same three figures per number class (city / intercity / mobile), which
-- the invoices need. A day is calldatetime::date, as in callsperday. Rows
-- whose counts fall to zero are removed, so a row means "calls that day".
--
-- These 21 columns change together, in every place that names them: this
-- table (the other three copy it), calls_sums_count below, calls_line_days,
-- and the four readers calls_ext_sums, calls_trunk_sums, calls_ext_days and
-- calls_trunk_days, which differ only in their tables and line column. The
-- readers stay four plain SQL functions, each naming its own table and line,
-- so that the planner inlines them into their callers and takes a line's
-- condition to that table's index. tests/db/tst_callsums.cpp holds each sum
-- table, and the reports and invoices that read them, against a recount of
-- the calls.
CREATE TABLE callsextday (
    day            date    NOT NULL,
    extension      integer NOT NULL,
    in_cnt         integer NOT NULL DEFAULT 0,
    out_cnt        integer NOT NULL DEFAULT 0,
    int_cnt        integer NOT NULL DEFAULT 0,
    missed         integer NOT NULL DEFAULT 0,
    in_sec         bigint  NOT NULL DEFAULT 0,
    out_sec        bigint  NOT NULL DEFAULT 0,
    int_sec        bigint  NOT NULL DEFAULT 0,
    in_cost        numeric NOT NULL DEFAULT 0,
    out_cost       numeric NOT NULL DEFAULT 0,
    int_cost       numeric NOT NULL DEFAULT 0,
    city_cnt       integer NOT NULL DEFAULT 0,
    city_sec       bigint  NOT NULL DEFAULT 0,
    city_cost      numeric NOT NULL DEFAULT 0,
    intercity_cnt  integer NOT NULL DEFAULT 0,
    intercity_sec  bigint  NOT NULL DEFAULT 0,
    intercity_cost numeric NOT NULL DEFAULT 0,
    mobile_cnt     integer NOT NULL DEFAULT 0,
    mobile_sec     bigint  NOT NULL DEFAULT 0,
    mobile_cost    numeric NOT NULL DEFAULT 0,
    PRIMARY KEY (day, extension)
);
-- One line's days (single-line reports, invoices and traffic of one line).
CREATE INDEX callsextday_extension_idx ON callsextday (extension, day);
CREATE TABLE callstrunkday (LIKE callsextday INCLUDING DEFAULTS);
ALTER TABLE callstrunkday RENAME COLUMN extension TO trunk;
ALTER TABLE callstrunkday ADD PRIMARY KEY (day, trunk);
CREATE INDEX callstrunkday_trunk_idx ON callstrunkday (trunk, day);
-- The same sums per calendar month (day: the month's first day), so that a
-- year reads twelve rows per line and the days of its two part months.
CREATE TABLE callsextmonth (LIKE callsextday INCLUDING DEFAULTS);
ALTER TABLE callsextmonth ADD PRIMARY KEY (day, extension);
CREATE TABLE callstrunkmonth (LIKE callstrunkday INCLUDING DEFAULTS);
ALTER TABLE callstrunkmonth ADD PRIMARY KEY (day, trunk);

-- Adds the calls of a statement to the sums of their day and line, and takes
-- away the calls it removed; each call counts with its sign (+1 added, -1
-- taken away), so an update that moves a call to another day or line moves
-- its figures in the same write. The calls are gathered into arrays first, so
-- that the four writes below are fixed statements, planned once for the
-- connection: the capture service stores a call at a time, and planning four
-- writes of 21 sums at every call cost many times their work.
CREATE FUNCTION calls_sums_count() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
DECLARE
    v_sign   integer[];
    v_at     timestamp[];
    v_ext    integer[];
    v_trunk  integer[];
    v_type   smallint[];
    v_missed boolean[];
    v_class  smallint[];
    v_sec    integer[];
    v_cost   numeric[];
BEGIN
    -- Only the branch of the trigger's own operation runs, so each names only
    -- the transition tables its trigger has.
    IF TG_OP = 'INSERT' THEN
        SELECT array_agg(1), array_agg(n.calldatetime), array_agg(n.extension), array_agg(n.trunk), array_agg(n.calltype),
               array_agg(n.missed), array_agg(n.callclass), array_agg(n.secduration), array_agg(n.cost)
        INTO v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost
        FROM new_rows n;
    ELSIF TG_OP = 'DELETE' THEN
        SELECT array_agg(-1), array_agg(o.calldatetime), array_agg(o.extension), array_agg(o.trunk), array_agg(o.calltype),
               array_agg(o.missed), array_agg(o.callclass), array_agg(o.secduration), array_agg(o.cost)
        INTO v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost
        FROM old_rows o;
    ELSE
        SELECT array_agg(b.sign), array_agg(b.calldatetime), array_agg(b.extension), array_agg(b.trunk), array_agg(b.calltype),
               array_agg(b.missed), array_agg(b.callclass), array_agg(b.secduration), array_agg(b.cost)
        INTO v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost
        FROM (SELECT -1 AS sign, o.calldatetime, o.extension, o.trunk, o.calltype, o.missed, o.callclass, o.secduration, o.cost
              FROM old_rows o
              UNION ALL
              SELECT 1, n.calldatetime, n.extension, n.trunk, n.calltype, n.missed, n.callclass, n.secduration, n.cost
              FROM new_rows n) b;
    END IF;
    IF v_sign IS NULL THEN
        RETURN NULL;
    END IF;
    INSERT INTO callsextday AS s (day, extension, in_cnt, out_cnt, int_cnt, missed, in_sec, out_sec, int_sec,
                              in_cost, out_cost, int_cost, city_cnt, city_sec, city_cost,
                              intercity_cnt, intercity_sec, intercity_cost, mobile_cnt, mobile_sec, mobile_cost)
        SELECT d.calldatetime::date, d.extension,
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.missed), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0)
        FROM unnest(v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost)
             AS d(sign, calldatetime, extension, trunk, calltype, missed, callclass, secduration, cost)
        GROUP BY 1, 2
        ORDER BY 1, 2
        ON CONFLICT (day, extension) DO UPDATE SET
            in_cnt = s.in_cnt + excluded.in_cnt, out_cnt = s.out_cnt + excluded.out_cnt,
            int_cnt = s.int_cnt + excluded.int_cnt, missed = s.missed + excluded.missed,
            in_sec = s.in_sec + excluded.in_sec, out_sec = s.out_sec + excluded.out_sec,
            int_sec = s.int_sec + excluded.int_sec, in_cost = s.in_cost + excluded.in_cost,
            out_cost = s.out_cost + excluded.out_cost, int_cost = s.int_cost + excluded.int_cost,
            city_cnt = s.city_cnt + excluded.city_cnt, city_sec = s.city_sec + excluded.city_sec,
            city_cost = s.city_cost + excluded.city_cost, intercity_cnt = s.intercity_cnt + excluded.intercity_cnt,
            intercity_sec = s.intercity_sec + excluded.intercity_sec,
            intercity_cost = s.intercity_cost + excluded.intercity_cost, mobile_cnt = s.mobile_cnt + excluded.mobile_cnt,
            mobile_sec = s.mobile_sec + excluded.mobile_sec, mobile_cost = s.mobile_cost + excluded.mobile_cost;
    INSERT INTO callstrunkday AS s (day, trunk, in_cnt, out_cnt, int_cnt, missed, in_sec, out_sec, int_sec,
                              in_cost, out_cost, int_cost, city_cnt, city_sec, city_cost,
                              intercity_cnt, intercity_sec, intercity_cost, mobile_cnt, mobile_sec, mobile_cost)
        SELECT d.calldatetime::date, d.trunk,
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.missed), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0)
        FROM unnest(v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost)
             AS d(sign, calldatetime, extension, trunk, calltype, missed, callclass, secduration, cost)
        GROUP BY 1, 2
        ORDER BY 1, 2
        ON CONFLICT (day, trunk) DO UPDATE SET
            in_cnt = s.in_cnt + excluded.in_cnt, out_cnt = s.out_cnt + excluded.out_cnt,
            int_cnt = s.int_cnt + excluded.int_cnt, missed = s.missed + excluded.missed,
            in_sec = s.in_sec + excluded.in_sec, out_sec = s.out_sec + excluded.out_sec,
            int_sec = s.int_sec + excluded.int_sec, in_cost = s.in_cost + excluded.in_cost,
            out_cost = s.out_cost + excluded.out_cost, int_cost = s.int_cost + excluded.int_cost,
            city_cnt = s.city_cnt + excluded.city_cnt, city_sec = s.city_sec + excluded.city_sec,
            city_cost = s.city_cost + excluded.city_cost, intercity_cnt = s.intercity_cnt + excluded.intercity_cnt,
            intercity_sec = s.intercity_sec + excluded.intercity_sec,
            intercity_cost = s.intercity_cost + excluded.intercity_cost, mobile_cnt = s.mobile_cnt + excluded.mobile_cnt,
            mobile_sec = s.mobile_sec + excluded.mobile_sec, mobile_cost = s.mobile_cost + excluded.mobile_cost;
    INSERT INTO callsextmonth AS s (day, extension, in_cnt, out_cnt, int_cnt, missed, in_sec, out_sec, int_sec,
                              in_cost, out_cost, int_cost, city_cnt, city_sec, city_cost,
                              intercity_cnt, intercity_sec, intercity_cost, mobile_cnt, mobile_sec, mobile_cost)
        SELECT date_trunc('month', d.calldatetime)::date, d.extension,
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.missed), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0)
        FROM unnest(v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost)
             AS d(sign, calldatetime, extension, trunk, calltype, missed, callclass, secduration, cost)
        GROUP BY 1, 2
        ORDER BY 1, 2
        ON CONFLICT (day, extension) DO UPDATE SET
            in_cnt = s.in_cnt + excluded.in_cnt, out_cnt = s.out_cnt + excluded.out_cnt,
            int_cnt = s.int_cnt + excluded.int_cnt, missed = s.missed + excluded.missed,
            in_sec = s.in_sec + excluded.in_sec, out_sec = s.out_sec + excluded.out_sec,
            int_sec = s.int_sec + excluded.int_sec, in_cost = s.in_cost + excluded.in_cost,
            out_cost = s.out_cost + excluded.out_cost, int_cost = s.int_cost + excluded.int_cost,
            city_cnt = s.city_cnt + excluded.city_cnt, city_sec = s.city_sec + excluded.city_sec,
            city_cost = s.city_cost + excluded.city_cost, intercity_cnt = s.intercity_cnt + excluded.intercity_cnt,
            intercity_sec = s.intercity_sec + excluded.intercity_sec,
            intercity_cost = s.intercity_cost + excluded.intercity_cost, mobile_cnt = s.mobile_cnt + excluded.mobile_cnt,
            mobile_sec = s.mobile_sec + excluded.mobile_sec, mobile_cost = s.mobile_cost + excluded.mobile_cost;
    INSERT INTO callstrunkmonth AS s (day, trunk, in_cnt, out_cnt, int_cnt, missed, in_sec, out_sec, int_sec,
                              in_cost, out_cost, int_cost, city_cnt, city_sec, city_cost,
                              intercity_cnt, intercity_sec, intercity_cost, mobile_cnt, mobile_sec, mobile_cost)
        SELECT date_trunc('month', d.calldatetime)::date, d.trunk,
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.missed), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 0), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 1), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 2), 0),
               coalesce(sum(d.sign) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0),
               coalesce(sum(d.sign * d.secduration) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0),
               coalesce(sum(d.sign * d.cost) FILTER (WHERE d.calltype = 1 AND d.callclass = 3), 0)
        FROM unnest(v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost)
             AS d(sign, calldatetime, extension, trunk, calltype, missed, callclass, secduration, cost)
        GROUP BY 1, 2
        ORDER BY 1, 2
        ON CONFLICT (day, trunk) DO UPDATE SET
            in_cnt = s.in_cnt + excluded.in_cnt, out_cnt = s.out_cnt + excluded.out_cnt,
            int_cnt = s.int_cnt + excluded.int_cnt, missed = s.missed + excluded.missed,
            in_sec = s.in_sec + excluded.in_sec, out_sec = s.out_sec + excluded.out_sec,
            int_sec = s.int_sec + excluded.int_sec, in_cost = s.in_cost + excluded.in_cost,
            out_cost = s.out_cost + excluded.out_cost, int_cost = s.int_cost + excluded.int_cost,
            city_cnt = s.city_cnt + excluded.city_cnt, city_sec = s.city_sec + excluded.city_sec,
            city_cost = s.city_cost + excluded.city_cost, intercity_cnt = s.intercity_cnt + excluded.intercity_cnt,
            intercity_sec = s.intercity_sec + excluded.intercity_sec,
            intercity_cost = s.intercity_cost + excluded.intercity_cost, mobile_cnt = s.mobile_cnt + excluded.mobile_cnt,
            mobile_sec = s.mobile_sec + excluded.mobile_sec, mobile_cost = s.mobile_cost + excluded.mobile_cost;
    IF TG_OP <> 'INSERT' THEN
        DELETE FROM callsextday s WHERE s.in_cnt = 0 AND s.out_cnt = 0 AND s.int_cnt = 0
            AND (s.day, s.extension) IN (SELECT d.calldatetime::date, d.extension FROM unnest(v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost)
             AS d(sign, calldatetime, extension, trunk, calltype, missed, callclass, secduration, cost));
        DELETE FROM callstrunkday s WHERE s.in_cnt = 0 AND s.out_cnt = 0 AND s.int_cnt = 0
            AND (s.day, s.trunk) IN (SELECT d.calldatetime::date, d.trunk FROM unnest(v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost)
             AS d(sign, calldatetime, extension, trunk, calltype, missed, callclass, secduration, cost));
        DELETE FROM callsextmonth s WHERE s.in_cnt = 0 AND s.out_cnt = 0 AND s.int_cnt = 0
            AND (s.day, s.extension) IN (SELECT date_trunc('month', d.calldatetime)::date, d.extension FROM unnest(v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost)
             AS d(sign, calldatetime, extension, trunk, calltype, missed, callclass, secduration, cost));
        DELETE FROM callstrunkmonth s WHERE s.in_cnt = 0 AND s.out_cnt = 0 AND s.int_cnt = 0
            AND (s.day, s.trunk) IN (SELECT date_trunc('month', d.calldatetime)::date, d.trunk FROM unnest(v_sign, v_at, v_ext, v_trunk, v_type, v_missed, v_class, v_sec, v_cost)
             AS d(sign, calldatetime, extension, trunk, calltype, missed, callclass, secduration, cost));
    END IF;
    RETURN NULL;
END $$;

CREATE TRIGGER calls_sums_insert AFTER INSERT ON calls REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION calls_sums_count();
CREATE TRIGGER calls_sums_update AFTER UPDATE ON calls REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION calls_sums_count();
CREATE TRIGGER calls_sums_delete AFTER DELETE ON calls REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION calls_sums_count();
CREATE FUNCTION calls_sums_clear() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    DELETE FROM callsextday;
    DELETE FROM callstrunkday;
    DELETE FROM callsextmonth;
    DELETE FROM callstrunkmonth;
    RETURN NULL;
END $$;
CREATE TRIGGER calls_sums_truncate AFTER TRUNCATE ON calls
    FOR EACH STATEMENT EXECUTE FUNCTION calls_sums_clear();

-- ---------------------------------------------------------------------------
-- Sums per line and day over any range, for the invoices and the reports:
-- the whole days of the range from the per-day sums, the hours before the
-- first and after the last whole day from the calls themselves (at most two
-- part days, read through the date index). Plain SQL functions without
-- settings, so the planner inlines them and pushes a line's condition down
-- to the index of either side.

-- The first midnight at or after t.
CREATE FUNCTION calls_day_ceil(t timestamp) RETURNS date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN t = t::date THEN t::date ELSE t::date + 1 END
$$;

-- The first month's first day at or after d, and at or before d.
CREATE FUNCTION calls_month_ceil(d date) RETURNS date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN d = date_trunc('month', d)::date THEN d ELSE (date_trunc('month', d) + interval '1 month')::date END
$$;
CREATE FUNCTION calls_month_floor(d date) RETURNS date
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT date_trunc('month', d)::date
$$;

-- The sums of the calls of [p_from, p_until) by day and by extension (or by
-- trunk with p_trunks), the same figures as callsextday / callstrunkday hold.
-- Rows of calls_ext_sums / calls_trunk_sums may cover a day or a whole month
-- (day: its first day); only their line and figures are meant to be summed.
CREATE FUNCTION calls_line_days(p_from timestamp, p_until timestamp, p_trunks boolean)
RETURNS TABLE (day date, line integer, in_cnt bigint, out_cnt bigint, int_cnt bigint, missed bigint,
               in_sec bigint, out_sec bigint, int_sec bigint, in_cost numeric, out_cost numeric, int_cost numeric,
               city_cnt bigint, city_sec bigint, city_cost numeric, intercity_cnt bigint, intercity_sec bigint,
               intercity_cost numeric, mobile_cnt bigint, mobile_sec bigint, mobile_cost numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT c.calldatetime::date, CASE WHEN p_trunks THEN c.trunk ELSE c.extension END,
           count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),
           count(*) FILTER (WHERE c.calltype = 2), count(*) FILTER (WHERE c.missed),
           coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 0), 0),
           coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 1), 0),
           coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 2), 0),
           coalesce(sum(c.cost) FILTER (WHERE c.calltype = 0), 0), coalesce(sum(c.cost) FILTER (WHERE c.calltype = 1), 0),
           coalesce(sum(c.cost) FILTER (WHERE c.calltype = 2), 0),
           count(*) FILTER (WHERE c.calltype = 1 AND c.callclass = 1),
           coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 1 AND c.callclass = 1), 0),
           coalesce(sum(c.cost) FILTER (WHERE c.calltype = 1 AND c.callclass = 1), 0),
           count(*) FILTER (WHERE c.calltype = 1 AND c.callclass = 2),
           coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 1 AND c.callclass = 2), 0),
           coalesce(sum(c.cost) FILTER (WHERE c.calltype = 1 AND c.callclass = 2), 0),
           count(*) FILTER (WHERE c.calltype = 1 AND c.callclass = 3),
           coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 1 AND c.callclass = 3), 0),
           coalesce(sum(c.cost) FILTER (WHERE c.calltype = 1 AND c.callclass = 3), 0)
    FROM tirvanta.calls c
    WHERE c.calldatetime >= p_from AND c.calldatetime < p_until
    GROUP BY 1, 2
$$;

CREATE FUNCTION calls_ext_sums(p_from timestamp, p_until timestamp)
RETURNS TABLE (day date, extension integer, in_cnt bigint, out_cnt bigint, int_cnt bigint, missed bigint,
               in_sec bigint, out_sec bigint, int_sec bigint, in_cost numeric, out_cost numeric, int_cost numeric,
               city_cnt bigint, city_sec bigint, city_cost numeric, intercity_cnt bigint, intercity_sec bigint,
               intercity_cost numeric, mobile_cnt bigint, mobile_sec bigint, mobile_cost numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    -- The whole days of the range: its whole months from the monthly sums,
    -- the days before the first and after the last of them from the daily
    -- sums (all of them when no whole month fits); then the part days at
    -- both ends from the calls.
    SELECT s.day, s.extension, s.in_cnt, s.out_cnt, s.int_cnt, s.missed, s.in_sec, s.out_sec, s.int_sec,
           s.in_cost, s.out_cost, s.int_cost, s.city_cnt, s.city_sec, s.city_cost, s.intercity_cnt, s.intercity_sec,
           s.intercity_cost, s.mobile_cnt, s.mobile_sec, s.mobile_cost
    FROM tirvanta.callsextmonth s
    WHERE s.day >= tirvanta.calls_month_ceil(tirvanta.calls_day_ceil(p_from)) AND s.day < tirvanta.calls_month_floor(p_until::date)
    UNION ALL
    SELECT s.day, s.extension, s.in_cnt, s.out_cnt, s.int_cnt, s.missed, s.in_sec, s.out_sec, s.int_sec,
           s.in_cost, s.out_cost, s.int_cost, s.city_cnt, s.city_sec, s.city_cost, s.intercity_cnt, s.intercity_sec,
           s.intercity_cost, s.mobile_cnt, s.mobile_sec, s.mobile_cost
    FROM tirvanta.callsextday s
    WHERE s.day >= tirvanta.calls_day_ceil(p_from) AND s.day < least(tirvanta.calls_month_ceil(tirvanta.calls_day_ceil(p_from)), p_until::date)
    UNION ALL
    SELECT s.day, s.extension, s.in_cnt, s.out_cnt, s.int_cnt, s.missed, s.in_sec, s.out_sec, s.int_sec,
           s.in_cost, s.out_cost, s.int_cost, s.city_cnt, s.city_sec, s.city_cost, s.intercity_cnt, s.intercity_sec,
           s.intercity_cost, s.mobile_cnt, s.mobile_sec, s.mobile_cost
    FROM tirvanta.callsextday s
    WHERE s.day >= greatest(tirvanta.calls_month_floor(p_until::date), least(tirvanta.calls_month_ceil(tirvanta.calls_day_ceil(p_from)), p_until::date)) AND s.day < p_until::date
    UNION ALL
    SELECT * FROM tirvanta.calls_line_days(p_from, least(tirvanta.calls_day_ceil(p_from)::timestamp, p_until), false)
    UNION ALL
    SELECT * FROM tirvanta.calls_line_days(greatest(p_until::date::timestamp, tirvanta.calls_day_ceil(p_from)::timestamp),
                                           p_until, false)
$$;

CREATE FUNCTION calls_trunk_sums(p_from timestamp, p_until timestamp)
RETURNS TABLE (day date, trunk integer, in_cnt bigint, out_cnt bigint, int_cnt bigint, missed bigint,
               in_sec bigint, out_sec bigint, int_sec bigint, in_cost numeric, out_cost numeric, int_cost numeric,
               city_cnt bigint, city_sec bigint, city_cost numeric, intercity_cnt bigint, intercity_sec bigint,
               intercity_cost numeric, mobile_cnt bigint, mobile_sec bigint, mobile_cost numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    -- The whole days of the range: its whole months from the monthly sums,
    -- the days before the first and after the last of them from the daily
    -- sums (all of them when no whole month fits); then the part days at
    -- both ends from the calls.
    SELECT s.day, s.trunk, s.in_cnt, s.out_cnt, s.int_cnt, s.missed, s.in_sec, s.out_sec, s.int_sec,
           s.in_cost, s.out_cost, s.int_cost, s.city_cnt, s.city_sec, s.city_cost, s.intercity_cnt, s.intercity_sec,
           s.intercity_cost, s.mobile_cnt, s.mobile_sec, s.mobile_cost
    FROM tirvanta.callstrunkmonth s
    WHERE s.day >= tirvanta.calls_month_ceil(tirvanta.calls_day_ceil(p_from)) AND s.day < tirvanta.calls_month_floor(p_until::date)
    UNION ALL
    SELECT s.day, s.trunk, s.in_cnt, s.out_cnt, s.int_cnt, s.missed, s.in_sec, s.out_sec, s.int_sec,
           s.in_cost, s.out_cost, s.int_cost, s.city_cnt, s.city_sec, s.city_cost, s.intercity_cnt, s.intercity_sec,
           s.intercity_cost, s.mobile_cnt, s.mobile_sec, s.mobile_cost
    FROM tirvanta.callstrunkday s
    WHERE s.day >= tirvanta.calls_day_ceil(p_from) AND s.day < least(tirvanta.calls_month_ceil(tirvanta.calls_day_ceil(p_from)), p_until::date)
    UNION ALL
    SELECT s.day, s.trunk, s.in_cnt, s.out_cnt, s.int_cnt, s.missed, s.in_sec, s.out_sec, s.int_sec,
           s.in_cost, s.out_cost, s.int_cost, s.city_cnt, s.city_sec, s.city_cost, s.intercity_cnt, s.intercity_sec,
           s.intercity_cost, s.mobile_cnt, s.mobile_sec, s.mobile_cost
    FROM tirvanta.callstrunkday s
    WHERE s.day >= greatest(tirvanta.calls_month_floor(p_until::date), least(tirvanta.calls_month_ceil(tirvanta.calls_day_ceil(p_from)), p_until::date)) AND s.day < p_until::date
    UNION ALL
    SELECT * FROM tirvanta.calls_line_days(p_from, least(tirvanta.calls_day_ceil(p_from)::timestamp, p_until), true)
    UNION ALL
    SELECT * FROM tirvanta.calls_line_days(greatest(p_until::date::timestamp, tirvanta.calls_day_ceil(p_from)::timestamp),
                                           p_until, true)
$$;

-- The same sums day by day, for the reports that list the days.
CREATE FUNCTION calls_ext_days(p_from timestamp, p_until timestamp)
RETURNS TABLE (day date, extension integer, in_cnt bigint, out_cnt bigint, int_cnt bigint, missed bigint,
               in_sec bigint, out_sec bigint, int_sec bigint, in_cost numeric, out_cost numeric, int_cost numeric,
               city_cnt bigint, city_sec bigint, city_cost numeric, intercity_cnt bigint, intercity_sec bigint,
               intercity_cost numeric, mobile_cnt bigint, mobile_sec bigint, mobile_cost numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT s.day, s.extension, s.in_cnt, s.out_cnt, s.int_cnt, s.missed, s.in_sec, s.out_sec, s.int_sec,
           s.in_cost, s.out_cost, s.int_cost, s.city_cnt, s.city_sec, s.city_cost, s.intercity_cnt, s.intercity_sec,
           s.intercity_cost, s.mobile_cnt, s.mobile_sec, s.mobile_cost
    FROM tirvanta.callsextday s
    WHERE s.day >= tirvanta.calls_day_ceil(p_from) AND s.day < p_until::date
    UNION ALL
    SELECT * FROM tirvanta.calls_line_days(p_from, least(tirvanta.calls_day_ceil(p_from)::timestamp, p_until), false)
    UNION ALL
    SELECT * FROM tirvanta.calls_line_days(greatest(p_until::date::timestamp, tirvanta.calls_day_ceil(p_from)::timestamp),
                                           p_until, false)
$$;

CREATE FUNCTION calls_trunk_days(p_from timestamp, p_until timestamp)
RETURNS TABLE (day date, trunk integer, in_cnt bigint, out_cnt bigint, int_cnt bigint, missed bigint,
               in_sec bigint, out_sec bigint, int_sec bigint, in_cost numeric, out_cost numeric, int_cost numeric,
               city_cnt bigint, city_sec bigint, city_cost numeric, intercity_cnt bigint, intercity_sec bigint,
               intercity_cost numeric, mobile_cnt bigint, mobile_sec bigint, mobile_cost numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT s.day, s.trunk, s.in_cnt, s.out_cnt, s.int_cnt, s.missed, s.in_sec, s.out_sec, s.int_sec,
           s.in_cost, s.out_cost, s.int_cost, s.city_cnt, s.city_sec, s.city_cost, s.intercity_cnt, s.intercity_sec,
           s.intercity_cost, s.mobile_cnt, s.mobile_sec, s.mobile_cost
    FROM tirvanta.callstrunkday s
    WHERE s.day >= tirvanta.calls_day_ceil(p_from) AND s.day < p_until::date
    UNION ALL
    SELECT * FROM tirvanta.calls_line_days(p_from, least(tirvanta.calls_day_ceil(p_from)::timestamp, p_until), true)
    UNION ALL
    SELECT * FROM tirvanta.calls_line_days(greatest(p_until::date::timestamp, tirvanta.calls_day_ceil(p_from)::timestamp),
                                           p_until, true)
$$;
