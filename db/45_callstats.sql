-- Statistics reports over [@StartDate, @EndDate), from the sums per line and
-- day. Lines with no call in the range are left out (trunks: no incoming or
-- outgoing call). Counts are integers, durations and costs display texts.

-- The reports whose columns depend on the report type
-- ("SP_Calls_GetReports") return a cursor, which the command class reads in
-- the same transaction. Every report column is a display text or a count with
-- a Persian header, shown as it comes.

-- Report types, by the statistics page's list:
--  0 per extension: incoming, outgoing, internal, missed, all (by extension number)
--  1 per trunk: incoming, outgoing, missed, all (by trunk number)
--  2 / 3 calls per extension / trunk, most first
--  4 / 5 cost per extension / trunk, most first
--  6 / 7 talk time per extension / trunk, longest first
-- The cursor is read whole, so it is planned for all its rows, not the first ones.
CREATE FUNCTION "SP_Calls_GetReports"("@StartDate" timestamp, "@EndDate" timestamp, "@ReportType" integer)
RETURNS refcursor
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan SET cursor_tuple_fraction = 1 AS $$
DECLARE
    cur refcursor;
BEGIN
    CASE "@ReportType"
    WHEN 0 THEN
        OPEN cur FOR
        SELECT a.ext AS "شماره داخلی", coalesce(e.extensionname, '')::text AS "نام داخلی",
               a.n0 AS "ورودی", a.n1 AS "خروجی", a.n2 AS "داخلی", a.miss AS "بی پاسخ", a.n0 + a.n1 + a.n2 AS "کل تماسها"
        FROM (SELECT x.extension AS ext, sum(x.in_cnt)::bigint AS n0, sum(x.out_cnt)::bigint AS n1,
                     sum(x.int_cnt)::bigint AS n2, sum(x.missed)::bigint AS miss
              FROM calls_ext_sums("@StartDate", "@EndDate") x GROUP BY x.extension) a
        LEFT JOIN extension e ON e.extensioncode = a.ext
        WHERE a.n0 + a.n1 + a.n2 > 0
        ORDER BY a.ext;
    WHEN 1 THEN
        OPEN cur FOR
        SELECT a.trk AS "پورت شهری", coalesce(t.trunktelnumber, '')::text AS "شماره خط شهری",
               a.n0 AS "ورودی", a.n1 AS "خروجی", a.miss AS "بی پاسخ", a.n0 + a.n1 AS "کل تماسها"
        FROM (SELECT x.trunk AS trk, sum(x.in_cnt)::bigint AS n0, sum(x.out_cnt)::bigint AS n1, sum(x.missed)::bigint AS miss
              FROM calls_trunk_sums("@StartDate", "@EndDate") x GROUP BY x.trunk) a
        LEFT JOIN trunks t ON t.trunkcode = a.trk
        WHERE a.n0 + a.n1 > 0
        ORDER BY a.trk;
    WHEN 2, 4, 6 THEN
        OPEN cur FOR EXECUTE format(
            'SELECT a.line AS "شماره داخلی", coalesce(e.extensionname, '''')::text AS "نام داخلی", %s
             FROM (SELECT x.extension AS line, sum(x.in_cnt + x.out_cnt + x.int_cnt)::bigint AS cnt,
                          sum(x.out_cnt)::bigint AS outcnt, sum(x.in_cost + x.out_cost + x.int_cost) AS cost,
                          sum(x.in_sec + x.out_sec + x.int_sec)::bigint AS sec
                   FROM tirvanta.calls_ext_sums($1, $2) x GROUP BY x.extension) a
             LEFT JOIN extension e ON e.extensioncode = a.line
             WHERE a.cnt > 0
             ORDER BY %s DESC, a.line',
            calls_report_measure("@ReportType"), calls_report_order("@ReportType"))
        USING "@StartDate", "@EndDate";
    WHEN 3, 5, 7 THEN
        OPEN cur FOR EXECUTE format(
            'SELECT a.line AS "پورت شهری", coalesce(t.trunktelnumber, '''')::text AS "شماره خط شهری", %s
             FROM (SELECT x.trunk AS line, sum(x.in_cnt + x.out_cnt)::bigint AS cnt,
                          sum(x.out_cnt)::bigint AS outcnt, sum(x.in_cost + x.out_cost) AS cost,
                          sum(x.in_sec + x.out_sec)::bigint AS sec
                   FROM tirvanta.calls_trunk_sums($1, $2) x GROUP BY x.trunk) a
             LEFT JOIN trunks t ON t.trunkcode = a.line
             WHERE a.cnt > 0
             ORDER BY %s DESC, a.line',
            calls_report_measure("@ReportType"), calls_report_order("@ReportType"))
        USING "@StartDate", "@EndDate";
    ELSE
        RAISE EXCEPTION 'unknown report type %', "@ReportType" USING ERRCODE = 'invalid_parameter_value';
    END CASE;
    RETURN cur;
END $$;

-- The measured columns of report types 2 to 7 (fixed texts, no input).
CREATE FUNCTION calls_report_measure(report integer) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN report IN (2, 3) THEN 'a.cnt AS "تعداد تماس"'
                WHEN report IN (4, 5) THEN 'a.outcnt AS "تعداد تماس خروجی", '
                                        || 'tirvanta.call_money_text(a.cost) AS "هزینه مکالمه"'
                ELSE 'a.cnt AS "تعداد تماس", tirvanta.call_duration_text(a.sec) AS "مدت مکالمه"' END
$$;

CREATE FUNCTION calls_report_order(report integer) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN report IN (2, 3) THEN 'a.cnt' WHEN report IN (4, 5) THEN 'a.cost' ELSE 'a.sec' END
$$;

-- One extension's or one trunk's calls per Persian day of the range.
CREATE FUNCTION "SP_Calls_GetStatsReport_ByExtension"("@StartDate" timestamp, "@EndDate" timestamp, "@Extension" integer)
RETURNS TABLE ("تاریخ" text, "ورودی" integer, "خروجی" integer, "داخلی" integer, "بی پاسخ" integer,
               "کل تماسها" integer, "مدت مکالمه" text, "هزینه مکالمه" text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan AS $$
BEGIN
    RETURN QUERY
    SELECT persian_date(x.day), sum(x.in_cnt)::integer, sum(x.out_cnt)::integer, sum(x.int_cnt)::integer,
           sum(x.missed)::integer, sum(x.in_cnt + x.out_cnt + x.int_cnt)::integer,
           call_duration_text(sum(x.in_sec + x.out_sec + x.int_sec)::bigint),
           call_money_text(sum(x.in_cost + x.out_cost + x.int_cost))
    FROM calls_ext_days("@StartDate", "@EndDate") x
    WHERE x.extension = "@Extension"
    GROUP BY x.day
    HAVING sum(x.in_cnt + x.out_cnt + x.int_cnt) > 0
    ORDER BY x.day;
END $$;

CREATE FUNCTION "SP_Calls_GetStatsReport_ByTrunk"("@StartDate" timestamp, "@EndDate" timestamp, "@Trunk" integer)
RETURNS TABLE ("تاریخ" text, "ورودی" integer, "خروجی" integer, "بی پاسخ" integer,
               "کل تماسها" integer, "مدت مکالمه" text, "هزینه مکالمه" text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan AS $$
BEGIN
    RETURN QUERY
    SELECT persian_date(x.day), sum(x.in_cnt)::integer, sum(x.out_cnt)::integer, sum(x.missed)::integer,
           sum(x.in_cnt + x.out_cnt)::integer, call_duration_text(sum(x.in_sec + x.out_sec)::bigint),
           call_money_text(sum(x.in_cost + x.out_cost))
    FROM calls_trunk_days("@StartDate", "@EndDate") x
    WHERE x.trunk = "@Trunk"
    GROUP BY x.day
    HAVING sum(x.in_cnt + x.out_cnt) > 0
    ORDER BY x.day;
END $$;

-- The ten extensions of least (1) or most (2) cost among those that made
-- outgoing calls in the range.
CREATE FUNCTION "SP_Calls_GetStats_Costs"("@StartDate" timestamp, "@EndDate" timestamp, "@RepType" integer)
RETURNS TABLE ("شماره داخلی" integer, "نام داخلی" text, "تعداد تماس خروجی" integer,
               "مدت مکالمه" text, "هزینه مکالمه" text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan AS $$
BEGIN
    IF "@RepType" NOT IN (1, 2) THEN
        RAISE EXCEPTION 'unknown cost report type %', "@RepType" USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN QUERY
    SELECT a.ext, coalesce(e.extensionname, '')::text, a.cnt::integer, call_duration_text(a.sec::bigint), call_money_text(a.cost)
    FROM (SELECT x.extension AS ext, sum(x.out_cnt) AS cnt, sum(x.out_sec) AS sec, sum(x.out_cost) AS cost
          FROM calls_ext_sums("@StartDate", "@EndDate") x
          GROUP BY x.extension
          HAVING sum(x.out_cnt) > 0) a
    LEFT JOIN extension e ON e.extensioncode = a.ext
    ORDER BY CASE WHEN "@RepType" = 1 THEN a.cost ELSE -a.cost END, a.ext
    LIMIT 10;
END $$;

-- Counts per call type of the range (nothing in the program calls it).
CREATE FUNCTION "SP_Calls_GetStatsReport"("@StartDate" timestamp, "@EndDate" timestamp)
RETURNS TABLE ("نوع تماس" text, "تعداد تماس" integer, "بی پاسخ" integer, "مدت مکالمه" text, "هزینه مکالمه" text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan AS $$
BEGIN
    RETURN QUERY
    WITH s AS (
        SELECT sum(x.in_cnt) AS n0, sum(x.out_cnt) AS n1, sum(x.int_cnt) AS n2, sum(x.missed) AS miss,
               sum(x.in_sec) AS s0, sum(x.out_sec) AS s1, sum(x.int_sec) AS s2,
               sum(x.in_cost) AS k0, sum(x.out_cost) AS k1, sum(x.int_cost) AS k2
        FROM calls_trunk_sums("@StartDate", "@EndDate") x)
    SELECT call_type_desc(t.calltype::smallint),
           coalesce(CASE t.calltype WHEN 0 THEN s.n0 WHEN 1 THEN s.n1 ELSE s.n2 END, 0)::integer,
           coalesce(CASE t.calltype WHEN 0 THEN s.miss ELSE 0 END, 0)::integer,
           call_duration_text(CASE t.calltype WHEN 0 THEN s.s0 WHEN 1 THEN s.s1 ELSE s.s2 END::bigint),
           call_money_text(CASE t.calltype WHEN 0 THEN s.k0 WHEN 1 THEN s.k1 ELSE s.k2 END)
    FROM (VALUES (0), (1), (2)) t(calltype) CROSS JOIN s
    ORDER BY t.calltype;
END $$;
