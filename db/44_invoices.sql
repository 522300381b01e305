-- Invoices: the outgoing calls of a search range.

CREATE FUNCTION "SP_Calls_GetInvoice"("@FromDate" timestamp, "@ToDate" timestamp, "@Extension" integer, "@Trunk" integer,
    OUT "@TotalCnt" integer, OUT "@TotalDuration" text, OUT "@TotalCost" numeric,
    OUT "@CntCity" integer, OUT "@DurationCity" text, OUT "@CostCity" numeric,
    OUT "@CntOutCity" integer, OUT "@DurationOutCity" text, OUT "@CostOutCity" numeric,
    OUT "@CntMobile" integer, OUT "@DurationMobile" text, OUT "@CostMobile" numeric)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan AS $$
DECLARE
    v_until timestamp := calls_search_until("@ToDate");
BEGIN
    -- 0 names no line: the trunk invoice passes extension 0, the extension
    -- invoice trunk 0. One extension on one trunk has no sums of its own and
    -- reads its calls.
    SELECT coalesce(sum(a.out_cnt), 0), call_duration_text(sum(a.out_sec)::bigint), coalesce(sum(a.out_cost), 0),
           coalesce(sum(a.city_cnt), 0), call_duration_text(sum(a.city_sec)::bigint), coalesce(sum(a.city_cost), 0),
           coalesce(sum(a.intercity_cnt), 0), call_duration_text(sum(a.intercity_sec)::bigint), coalesce(sum(a.intercity_cost), 0),
           coalesce(sum(a.mobile_cnt), 0), call_duration_text(sum(a.mobile_sec)::bigint), coalesce(sum(a.mobile_cost), 0)
    INTO "@TotalCnt", "@TotalDuration", "@TotalCost", "@CntCity", "@DurationCity", "@CostCity",
         "@CntOutCity", "@DurationOutCity", "@CostOutCity", "@CntMobile", "@DurationMobile", "@CostMobile"
    FROM (SELECT x.out_cnt, x.out_sec, x.out_cost, x.city_cnt, x.city_sec, x.city_cost, x.intercity_cnt, x.intercity_sec,
                 x.intercity_cost, x.mobile_cnt, x.mobile_sec, x.mobile_cost
          FROM calls_ext_sums("@FromDate", v_until) x
          WHERE "@Trunk" = 0 AND "@Extension" <> 0 AND x.extension = "@Extension"
          UNION ALL
          -- Every call has one trunk (0 for internal calls), so the few trunk
          -- rows also give the totals of everything.
          SELECT x.out_cnt, x.out_sec, x.out_cost, x.city_cnt, x.city_sec, x.city_cost, x.intercity_cnt, x.intercity_sec,
                 x.intercity_cost, x.mobile_cnt, x.mobile_sec, x.mobile_cost
          FROM calls_trunk_sums("@FromDate", v_until) x
          WHERE "@Extension" = 0 AND ("@Trunk" = 0 OR x.trunk = "@Trunk")
          UNION ALL
          SELECT count(*), sum(c.secduration), sum(c.cost),
                 count(*) FILTER (WHERE c.callclass = 1), sum(c.secduration) FILTER (WHERE c.callclass = 1),
                 sum(c.cost) FILTER (WHERE c.callclass = 1),
                 count(*) FILTER (WHERE c.callclass = 2), sum(c.secduration) FILTER (WHERE c.callclass = 2),
                 sum(c.cost) FILTER (WHERE c.callclass = 2),
                 count(*) FILTER (WHERE c.callclass = 3), sum(c.secduration) FILTER (WHERE c.callclass = 3),
                 sum(c.cost) FILTER (WHERE c.callclass = 3)
          FROM calls c
          WHERE "@Trunk" <> 0 AND "@Extension" <> 0
            AND c.calltype = 1 AND c.calldatetime >= "@FromDate" AND c.calldatetime < v_until
            AND c.extension = "@Extension" AND c.trunk = "@Trunk") a;
END $$;

-- An extension text as the search page's box holds it: empty (every
-- extension), a list "101,105" (a last comma allowed), a range "100-120" or
-- one number. Anything else is an error.
CREATE FUNCTION calls_extension_set(p text, OUT lo integer, OUT hi integer, OUT list integer[])
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    t text := btrim(coalesce(p, ''));
    item text;
BEGIN
    IF t = '' THEN
        RETURN;
    ELSIF t ~ '^\s*[0-9]{1,9}\s*(,\s*[0-9]{1,9}\s*)*,?\s*$' THEN
        list := '{}';
        FOREACH item IN ARRAY string_to_array(t, ',') LOOP
            IF btrim(item) <> '' THEN
                list := list || btrim(item)::integer;
            END IF;
        END LOOP;
    ELSIF t ~ '^[0-9]{1,9}\s*-\s*[0-9]{1,9}$' THEN
        lo := btrim(split_part(t, '-', 1))::integer;
        hi := btrim(split_part(t, '-', 2))::integer;
    ELSE
        RAISE EXCEPTION 'not an extension, a list or a range of extensions' USING ERRCODE = 'invalid_parameter_value';
    END IF;
END $$;

-- One row per extension of the set: the catalogue's extensions and any
-- other extension number with outgoing calls in the range, in number order.
CREATE FUNCTION "SP_Calls_GetInvoiceList"("@FromDate" timestamp, "@ToDate" timestamp, "@Extension" text)
RETURNS TABLE ("Extension" integer, "ExtensionName" text,
               "TotalCnt" integer, "TotalDuration" text, "TotalCost" numeric,
               "CntCity" integer, "DurationCity" text, "CostCity" numeric,
               "CntOutCity" integer, "DurationOutCity" text, "CostOutCity" numeric,
               "CntMobile" integer, "DurationMobile" text, "CostMobile" numeric)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan AS $$
#variable_conflict use_column
DECLARE
    s record := calls_extension_set("@Extension");
BEGIN
    RETURN QUERY
    WITH agg AS (
        SELECT x.extension AS ext, sum(x.out_cnt) AS cnt, sum(x.out_sec) AS sec, sum(x.out_cost) AS cost,
               sum(x.city_cnt) AS cnt1, sum(x.city_sec) AS sec1, sum(x.city_cost) AS cost1,
               sum(x.intercity_cnt) AS cnt2, sum(x.intercity_sec) AS sec2, sum(x.intercity_cost) AS cost2,
               sum(x.mobile_cnt) AS cnt3, sum(x.mobile_sec) AS sec3, sum(x.mobile_cost) AS cost3
        FROM calls_ext_sums("@FromDate", calls_search_until("@ToDate")) x
        WHERE (s.list IS NULL OR x.extension = ANY (s.list))
          AND (s.lo IS NULL OR x.extension BETWEEN s.lo AND s.hi)
        GROUP BY x.extension
        HAVING sum(x.out_cnt) > 0),
    lines AS (
        SELECT e.extensioncode AS ext FROM extension e
        WHERE (s.list IS NULL OR e.extensioncode = ANY (s.list))
          AND (s.lo IS NULL OR e.extensioncode BETWEEN s.lo AND s.hi)
        UNION
        SELECT agg.ext FROM agg)
    SELECT l.ext, coalesce(e.extensionname, '')::text,
           coalesce(a.cnt, 0)::integer, call_duration_text(a.sec::bigint), coalesce(a.cost, 0),
           coalesce(a.cnt1, 0)::integer, call_duration_text(a.sec1::bigint), coalesce(a.cost1, 0),
           coalesce(a.cnt2, 0)::integer, call_duration_text(a.sec2::bigint), coalesce(a.cost2, 0),
           coalesce(a.cnt3, 0)::integer, call_duration_text(a.sec3::bigint), coalesce(a.cost3, 0)
    FROM lines l
    LEFT JOIN agg a ON a.ext = l.ext
    LEFT JOIN extension e ON e.extensioncode = l.ext
    ORDER BY l.ext;
END $$;
