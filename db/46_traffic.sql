-- Traffic: incoming and outgoing calls per slot of a period.
--  0 day: the 24 hours of @ReportDate's day ("08:00")
--  1 week: 7 days from @ReportDate's day (the day names)
--  2 month: the days of the Persian month of @ReportDate ("01" .. "31")
--  3 year: the months of the Persian year of @ReportDate (the month names)
-- Every slot gives its incoming row, then its outgoing row, zeros included.

CREATE FUNCTION calls_traffic_slots(p_date timestamp, p_type integer)
RETURNS TABLE (n integer, caption text, s_from timestamp, s_until timestamp)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    d  date := p_date::date;
    fa text := persian_date(d);
    y  integer := substr(fa, 1, 4)::integer;
    m  integer := substr(fa, 6, 2)::integer;
    days   constant text[] := ARRAY['يكشنبه', 'دوشنبه', 'سه‌شنبه', 'چهارشنبه', 'پنجشنبه', 'جمعه', 'شنبه'];
    months constant text[] := ARRAY['فروردين', 'ارديبهشت', 'خرداد', 'تير', 'مرداد', 'شهريور',
                                    'مهر', 'آبان', 'آذر', 'دي', 'بهمن', 'اسفند'];
BEGIN
    CASE p_type
    WHEN 0 THEN
        RETURN QUERY SELECT h, lpad(h::text, 2, '0') || ':00', d + make_interval(hours => h), d + make_interval(hours => h + 1)
                     FROM generate_series(0, 23) h;
    WHEN 1 THEN
        RETURN QUERY SELECT k, days[extract(dow FROM d + k)::integer + 1], (d + k)::timestamp, (d + k + 1)::timestamp
                     FROM generate_series(0, 6) k;
    WHEN 2 THEN
        RETURN QUERY SELECT k, lpad((k + 1)::text, 2, '0'), (persian_to_date(y, m, 1) + k)::timestamp,
                            (persian_to_date(y, m, 1) + k + 1)::timestamp
                     FROM generate_series(0, persian_month_days(y, m) - 1) k;
    WHEN 3 THEN
        RETURN QUERY SELECT k, months[k], persian_to_date(y, k, 1)::timestamp,
                            CASE WHEN k = 12 THEN persian_to_date(y + 1, 1, 1) ELSE persian_to_date(y, k + 1, 1) END::timestamp
                     FROM generate_series(1, 12) k;
    ELSE
        RAISE EXCEPTION 'unknown traffic report type %', p_type USING ERRCODE = 'invalid_parameter_value';
    END CASE;
END $$;

-- p_extension / p_trunk NULL: any line. Whole days come from the daily
-- counts (all lines) or the per-day sums (one line); hours from the calls.
CREATE FUNCTION calls_traffic(p_date timestamp, p_type integer, p_extension integer, p_trunk integer)
RETURNS TABLE ("Caption" text, "CallType" integer, "Cnt" integer)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_from   timestamp;
    v_until  timestamp;
    v_counts text;
BEGIN
    SELECT min(s.s_from), max(s.s_until) INTO v_from, v_until FROM calls_traffic_slots(p_date, p_type) s;
    IF p_type <> 0 AND p_extension IS NULL AND p_trunk IS NULL THEN
        v_counts := 'SELECT d.day::timestamp AS t, d.calltype AS ct, d.cnt::bigint AS cnt FROM callsperday d'
                 || ' WHERE d.day >= $1 AND d.day < $2 AND d.calltype IN (0, 1)';
    ELSIF p_type <> 0 THEN
        v_counts := format('SELECT d.day::timestamp AS t, k.ct, (CASE k.ct WHEN 0 THEN d.in_cnt ELSE d.out_cnt END)::bigint AS cnt'
                           ' FROM %I d CROSS JOIN (VALUES (0), (1)) k(ct) WHERE d.day >= $1 AND d.day < $2 AND d.%s',
                           CASE WHEN p_extension IS NOT NULL THEN 'callsextday' ELSE 'callstrunkday' END,
                           CASE WHEN p_extension IS NOT NULL THEN 'extension = $3' ELSE 'trunk = $4' END);
    ELSE
        v_counts := format('SELECT date_trunc(%L, c.calldatetime) AS t, c.calltype AS ct, count(*) AS cnt FROM calls c'
                           ' WHERE c.calldatetime >= $1 AND c.calldatetime < $2 AND c.calltype IN (0, 1)%s GROUP BY 1, 2',
                           CASE WHEN p_type = 0 THEN 'hour' ELSE 'day' END,
                           CASE WHEN p_extension IS NOT NULL THEN ' AND c.extension = $3'
                                WHEN p_trunk IS NOT NULL THEN ' AND c.trunk = $4' ELSE '' END);
    END IF;
    -- Only fixed texts are put together here; the values go as parameters.
    RETURN QUERY EXECUTE
        'WITH slots AS (SELECT * FROM calls_traffic_slots($5, $6)), per AS (' || v_counts || ')'
        ' SELECT s.caption, k.ct, coalesce(sum(per.cnt), 0)::integer FROM slots s CROSS JOIN (VALUES (0), (1)) k(ct)'
        ' LEFT JOIN per ON per.ct = k.ct AND per.t >= s.s_from AND per.t < s.s_until'
        ' GROUP BY s.n, s.caption, k.ct ORDER BY s.n, k.ct'
    USING v_from, v_until, p_extension, p_trunk, p_date, p_type;
END $$;

CREATE FUNCTION "SP_Calls_GetTrafficReport"("@ReportDate" timestamp, "@ReportType" integer)
RETURNS TABLE ("Caption" text, "CallType" integer, "Cnt" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT * FROM calls_traffic("@ReportDate", "@ReportType", NULL, NULL)
$$;

CREATE FUNCTION "SP_Calls_GetTrafficReport_ByExtension"("@ReportDate" timestamp, "@ReportType" integer, "@Extension" integer)
RETURNS TABLE ("Caption" text, "CallType" integer, "Cnt" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT * FROM calls_traffic("@ReportDate", "@ReportType", coalesce("@Extension", 0), NULL)
$$;

CREATE FUNCTION "SP_Calls_GetTrafficReport_ByTrunk"("@ReportDate" timestamp, "@ReportType" integer, "@Trunk" integer)
RETURNS TABLE ("Caption" text, "CallType" integer, "Cnt" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT * FROM calls_traffic("@ReportDate", "@ReportType", NULL, coalesce("@Trunk", 0))
$$;
