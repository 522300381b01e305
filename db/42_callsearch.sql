-- The search page: its condition, its three lists and their totals.
--
-- The search condition ("@Criteria") is never run as given: calls_criteria_
-- compile reads it against the grammar of the search page's fragments and
-- writes a statement of its own (columns from a fixed list, numbers re-printed,
-- texts passed as parameters); anything else is an error. That statement runs
-- in functions owned by tirvanta_search, which may only read the call,
-- extension and trunk tables and the call rows (callrows, whose names of
-- outside numbers come from the public address book), inside read-only
-- (STABLE) functions.

-- ---------------------------------------------------------------------------
-- The search condition.
--
-- Tokens: N'text' (a quote inside doubled), digits, names (with one alias
-- dot), the operators = <> >= <= > <, parentheses and commas; blanks between
-- them are free, names and keywords compare without regard to case. A
-- condition is empty or fragments joined by AND:
--   ( C.CallType = n )
--   ( C.Extension = n ) ( C.Extension IN ( n {, n} [,] ) ) ( C.Extension BETWEEN n AND n )
--   the same with C.Trunk
--   ( E.ExtensionName = s )  ( T.TrunkTelNumber LIKE s )  ( C.DialedNumber LIKE s )
--   ( C.SecDuration op n )  ( C.Cost op n )
--   ( LEN ( DialedNumber ) BETWEEN 4 AND 9 )                               city
--   NOT ( DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%' )
--       AND ( LEN ( DialedNumber ) > 9 )                                   inter-city
--   ( DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%' )                mobile
-- LIKE keeps SQL Server's meaning: "%" and "_" are wildcards and nothing
-- escapes; "=" on a name ignores trailing blanks.
-- The result: cond, a boolean expression over "calls c" with the texts as
-- $3[k]; texts, their values.

-- The pattern's last branch takes any other single character, and a global
-- match resumes where the previous one ended, so only blanks can fall between
-- tokens: every other character lands in some token, and an unknown one
-- becomes a token of its own that no fragment accepts.
CREATE FUNCTION calls_criteria_tokens(p text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    toks text[];
BEGIN
    -- Names and keywords compare in upper case; texts keep their letters.
    SELECT coalesce(array_agg(CASE WHEN r.m[1] ~ '^[Nn]''' THEN 'N' || substr(r.m[1], 2) ELSE upper(r.m[1]) END
                              ORDER BY r.n), '{}')
    INTO toks
    FROM regexp_matches(p, '\s*([Nn]''(?:[^'']|'''')*''|[0-9]+|[A-Za-z_]+(?:\.[A-Za-z_]+)?|<>|>=|<=|[(),=<>]|\S)', 'g')
         WITH ORDINALITY AS r(m, n);
    RETURN toks;
END $$;

CREATE FUNCTION calls_criteria_compile(p_criteria text, OUT cond text, OUT texts text[])
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    tok   text[];
    n     integer;
    i     integer := 1;
    parts text[] := '{}';
    col   text;
    op    text;
    lst   text[];
    k     integer;
    city      constant text[] := ARRAY['(', 'LEN', '(', 'DIALEDNUMBER', ')', 'BETWEEN', '4', 'AND', '9', ')'];
    mobile    constant text[] := ARRAY['(', 'DIALEDNUMBER', 'LIKE', 'N''09%''', 'OR', 'DIALEDNUMBER', 'LIKE', 'N''9%''', ')'];
    intercity constant text[] := ARRAY['NOT', '(', 'DIALEDNUMBER', 'LIKE', 'N''09%''', 'OR', 'DIALEDNUMBER', 'LIKE', 'N''9%''', ')',
                                       'AND', '(', 'LEN', '(', 'DIALEDNUMBER', ')', '>', '9', ')'];
BEGIN
    cond := '';
    texts := '{}';
    IF p_criteria IS NULL THEN
        RETURN;
    END IF;
    IF char_length(p_criteria) > 500 THEN
        RAISE EXCEPTION 'search condition longer than 500 characters' USING ERRCODE = 'string_data_right_truncation';
    END IF;
    tok := calls_criteria_tokens(p_criteria);
    n := coalesce(array_length(tok, 1), 0);
    IF n = 0 THEN
        RETURN;
    END IF;
    -- Past the end reads as an empty token, which matches nothing.
    tok := tok || ''::text;

    LOOP
        IF tok[i:i + 18] = intercity THEN
            parts := parts || 'c.callclass = 2'::text;
            i := i + 19;
        ELSIF tok[i:i + 9] = city THEN
            parts := parts || 'c.callclass = 1'::text;
            i := i + 10;
        ELSIF tok[i:i + 8] = mobile THEN
            parts := parts || 'c.callclass = 3'::text;
            i := i + 9;
        ELSIF tok[i] = '(' THEN
            col := tok[i + 1];
            op := tok[i + 2];
            i := i + 3;
            IF col = 'C.CALLTYPE' AND op = '=' AND calls_criteria_int(tok[i]) IS NOT NULL THEN
                parts := parts || ('c.calltype = ' || calls_criteria_int(tok[i]));
                i := i + 1;
            ELSIF col IN ('C.EXTENSION', 'C.TRUNK') AND op = '=' AND calls_criteria_int(tok[i]) IS NOT NULL THEN
                parts := parts || (lower(col) || ' = ' || calls_criteria_int(tok[i]));
                i := i + 1;
            ELSIF col IN ('C.EXTENSION', 'C.TRUNK') AND op = 'BETWEEN' AND calls_criteria_int(tok[i]) IS NOT NULL
                  AND tok[i + 1] = 'AND' AND calls_criteria_int(tok[i + 2]) IS NOT NULL THEN
                parts := parts || (lower(col) || ' BETWEEN ' || calls_criteria_int(tok[i])
                                   || ' AND ' || calls_criteria_int(tok[i + 2]));
                i := i + 3;
            ELSIF col IN ('C.EXTENSION', 'C.TRUNK') AND op = 'IN' AND tok[i] = '(' THEN
                lst := '{}';
                i := i + 1;
                LOOP
                    EXIT WHEN calls_criteria_int(tok[i]) IS NULL;
                    lst := lst || calls_criteria_int(tok[i]);
                    i := i + 1;
                    EXIT WHEN tok[i] <> ',';
                    i := i + 1;
                END LOOP;
                IF cardinality(lst) = 0 OR tok[i] <> ')' THEN
                    RAISE EXCEPTION 'search condition: a list of numbers expected' USING ERRCODE = 'invalid_parameter_value';
                END IF;
                parts := parts || (lower(col) || ' IN (' || array_to_string(lst, ',') || ')');
                i := i + 1;
            ELSIF col = 'E.EXTENSIONNAME' AND op = '=' AND tok[i] ~ '^N''' THEN
                texts := texts || calls_criteria_text(tok[i]);
                parts := parts || ('c.extension IN (SELECT e.extensioncode FROM tirvanta.extension e WHERE rtrim(e.extensionname, '' '') = rtrim($3['
                                   || cardinality(texts) || '], '' ''))');
                i := i + 1;
            ELSIF col IN ('T.TRUNKTELNUMBER', 'C.DIALEDNUMBER') AND op = 'LIKE' AND tok[i] ~ '^N''' THEN
                -- Without an escape character, as the search page means it.
                texts := texts || replace(calls_criteria_text(tok[i]), '\', '\\');
                parts := parts || CASE col WHEN 'C.DIALEDNUMBER' THEN 'c.dialednumber LIKE $3[' || cardinality(texts) || ']'
                                  ELSE 'c.trunk IN (SELECT t.trunkcode FROM tirvanta.trunks t WHERE t.trunktelnumber LIKE $3['
                                       || cardinality(texts) || '])' END;
                i := i + 1;
            ELSIF col IN ('C.SECDURATION', 'C.COST') AND op IN ('=', '<>', '>', '>=', '<', '<=')
                  AND tok[i] ~ '^[0-9]{1,18}$' THEN
                parts := parts || (lower(col) || ' ' || op || ' ' || tok[i]::bigint);
                i := i + 1;
            ELSE
                RAISE EXCEPTION 'search condition: fragment % not allowed', cardinality(parts) + 1
                    USING ERRCODE = 'invalid_parameter_value';
            END IF;
            IF tok[i] <> ')' THEN
                RAISE EXCEPTION 'search condition: ")" expected after fragment %', cardinality(parts)
                    USING ERRCODE = 'invalid_parameter_value';
            END IF;
            i := i + 1;
        ELSE
            RAISE EXCEPTION 'search condition: fragment % not allowed', cardinality(parts) + 1
                USING ERRCODE = 'invalid_parameter_value';
        END IF;
        EXIT WHEN i > n;
        IF tok[i] <> 'AND' OR i = n THEN
            RAISE EXCEPTION 'search condition: AND expected after fragment %', cardinality(parts)
                USING ERRCODE = 'invalid_parameter_value';
        END IF;
        i := i + 1;
    END LOOP;
    cond := array_to_string(parts, ' AND ');
END $$;

-- A whole number token that fits an integer column, as text; else NULL.
CREATE FUNCTION calls_criteria_int(t text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN t ~ '^[0-9]{1,10}$' AND t::bigint <= 2147483647 THEN t::bigint::text END
$$;

-- The value of an N'...' token.
CREATE FUNCTION calls_criteria_text(t text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT replace(substr(t, 3, char_length(t) - 3), '''''', '''')
$$;

GRANT EXECUTE ON FUNCTION calls_criteria_compile(text), calls_criteria_tokens(text), calls_criteria_int(text),
    calls_criteria_text(text) TO tirvanta_search;

-- The end of a search range: the end of the "to" minute (exclusive).
CREATE FUNCTION calls_search_until(p_to timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT date_trunc('minute', p_to) + interval '1 minute'
$$;

-- How a search's statement runs: the text of a dynamic EXECUTE whose rows or
-- figures are the statement's for the range [$1, $2) and the texts $3 given
-- as its values. A statement whose condition holds no texts (every call, or
-- numbers: call types, lines, durations, costs, number classes) is prepared
-- once for the connection, under a name made from its text, and run from
-- then on by that name with the plan made the first time: planning it
-- (calls, their names, a handful of joins) cost the better part of a small
-- search at every click. Those plans are generic (the same for every range):
-- each condition of numbers picks its calls through a date-ordered index, so
-- one plan suits ranges of any length. A condition with texts (LIKE patterns,
-- names) is planned for its values at each search, as the best index for a
-- pattern depends on the pattern.
--
-- The statement is the compiled one (calls_criteria_compile), never the
-- user's text; the values reach it as literals quoted by the server
-- (format %L) in the EXECUTE, as they would as parameters. Its tables are
-- named with their schema, and a statement of that name is used only when its
-- text is exactly ours (else it is made again), so a statement prepared
-- beforehand under that name on the connection runs nothing else. At most 32
-- are kept; the 33rd search condition of a connection starts them afresh.
CREATE FUNCTION calls_search_run(p_statement text, p_texts text[], p_from timestamp, p_until timestamp) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    v_name    text;
    v_prepare text;
    v_held    text;
    v_old     text;
BEGIN
    IF cardinality(p_texts) > 0 THEN
        RETURN p_statement;
    END IF;
    v_name := 'tirvanta_search_' || md5(p_statement);
    v_prepare := format('PREPARE %I(timestamp, timestamp, text[]) AS %s', v_name, p_statement);
    SELECT s.statement INTO v_held FROM pg_prepared_statements s WHERE s.name = v_name;
    IF v_held IS DISTINCT FROM v_prepare THEN
        IF v_held IS NOT NULL THEN
            EXECUTE format('DEALLOCATE %I', v_name);
        ELSIF (SELECT count(*) FROM pg_prepared_statements s WHERE s.name LIKE 'tirvanta\_search\_%') >= 32 THEN
            FOR v_old IN SELECT s.name FROM pg_prepared_statements s WHERE s.name LIKE 'tirvanta\_search\_%' LOOP
                EXECUTE format('DEALLOCATE %I', v_old);
            END LOOP;
        END IF;
        EXECUTE v_prepare;
    END IF;
    RETURN format('EXECUTE %I(%L, %L, %L)', v_name, p_from, p_until, p_texts);
END $$;

GRANT EXECUTE ON FUNCTION calls_search_run(text, text[], timestamp, timestamp) TO tirvanta_search;

-- The statement of a search list: the rows of the calls of [$1, $2) that
-- meet the condition (its texts in $3), in call order; p_mode 0 every call,
-- 1 the missed, 2 the answered. The list procedures run it themselves, so
-- that its rows go to the caller as the one plan produces them.
CREATE FUNCTION calls_search_query(p_criteria text, p_mode integer, OUT statement text, OUT texts text[])
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    q record := calls_criteria_compile(p_criteria);
BEGIN
    statement := 'SELECT (c.r).* FROM tirvanta.callrows c WHERE c.calldatetime >= $1 AND c.calldatetime < $2'
         || CASE p_mode WHEN 1 THEN ' AND c.missed' WHEN 2 THEN ' AND c.calltype = 0 AND NOT c.missed' ELSE '' END
         || CASE WHEN q.cond <> '' THEN ' AND (' || q.cond || ')' ELSE '' END
         || ' ORDER BY c.calldatetime, c.id';
    texts := q.texts;
END $$;

GRANT EXECUTE ON FUNCTION calls_search_query(text, integer), calls_search_until(timestamp) TO tirvanta_search;

-- Counts and seconds of the calls of [p_from, p_until) that meet the condition.
CREATE FUNCTION calls_search_totals(p_from timestamp, p_until timestamp, p_criteria text,
    OUT total bigint, OUT incoming bigint, OUT outgoing bigint, OUT internal bigint, OUT missed bigint,
    OUT totalsec bigint, OUT insec bigint, OUT outsec bigint, OUT internalsec bigint)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
    q record;
BEGIN
    q := calls_criteria_compile(p_criteria);
    EXECUTE calls_search_run('SELECT count(*), count(*) FILTER (WHERE c.calltype = 0), count(*) FILTER (WHERE c.calltype = 1),'
         || ' count(*) FILTER (WHERE c.calltype = 2), count(*) FILTER (WHERE c.missed),'
         || ' coalesce(sum(c.secduration), 0), coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 0), 0),'
         || ' coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 1), 0),'
         || ' coalesce(sum(c.secduration) FILTER (WHERE c.calltype = 2), 0)'
         || ' FROM tirvanta.calls c WHERE c.calldatetime >= $1 AND c.calldatetime < $2'
         || CASE WHEN q.cond <> '' THEN ' AND (' || q.cond || ')' ELSE '' END, q.texts, p_from, p_until)
    INTO total, incoming, outgoing, internal, missed, totalsec, insec, outsec, internalsec
    USING p_from, p_until, q.texts;
END $$;

-- The search runs as the role that may only read calls, extensions and
-- trunks. Changing the owner needs that role to hold CREATE on the schema for
-- a moment; the owner (which inherits nothing from it) may then call the
-- function, and nobody else.
GRANT CREATE ON SCHEMA tirvanta TO tirvanta_search;
ALTER FUNCTION calls_search_totals(timestamp, timestamp, text) OWNER TO tirvanta_search;
REVOKE CREATE ON SCHEMA tirvanta FROM tirvanta_search;
SET ROLE tirvanta_search;
REVOKE ALL ON FUNCTION calls_search_totals(timestamp, timestamp, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION calls_search_totals(timestamp, timestamp, text) TO tirvanta_owner;
SET ROLE tirvanta_owner;

-- ---------------------------------------------------------------------------
-- The lists and their totals.

-- The search lists run as the search role too (owned by it, as the totals
-- are) and hand their rows straight to the caller, with the live list's
-- memory for them.
CREATE FUNCTION "SP_Calls_GetByCriteria"("@FromDate" timestamp, "@ToDate" timestamp, "@Criteria" text)
RETURNS SETOF callrow
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET work_mem = '32MB'
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
    q record := calls_search_query("@Criteria", 0);
BEGIN
    RETURN QUERY EXECUTE calls_search_run(q.statement, q.texts, "@FromDate", calls_search_until("@ToDate"))
        USING "@FromDate", calls_search_until("@ToDate"), q.texts;
END $$;

CREATE FUNCTION "SP_Calls_GetAllMissed"("@FromDate" timestamp, "@ToDate" timestamp, "@Criteria" text)
RETURNS SETOF callrow
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET work_mem = '32MB'
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
    q record := calls_search_query("@Criteria", 1);
BEGIN
    RETURN QUERY EXECUTE calls_search_run(q.statement, q.texts, "@FromDate", calls_search_until("@ToDate"))
        USING "@FromDate", calls_search_until("@ToDate"), q.texts;
END $$;

CREATE FUNCTION "SP_Calls_GetAllAnswered"("@FromDate" timestamp, "@ToDate" timestamp, "@Criteria" text)
RETURNS SETOF callrow
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET work_mem = '32MB'
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
    q record := calls_search_query("@Criteria", 2);
BEGIN
    RETURN QUERY EXECUTE calls_search_run(q.statement, q.texts, "@FromDate", calls_search_until("@ToDate"))
        USING "@FromDate", calls_search_until("@ToDate"), q.texts;
END $$;

GRANT CREATE ON SCHEMA tirvanta TO tirvanta_search;
ALTER FUNCTION "SP_Calls_GetByCriteria"(timestamp, timestamp, text) OWNER TO tirvanta_search;
ALTER FUNCTION "SP_Calls_GetAllMissed"(timestamp, timestamp, text) OWNER TO tirvanta_search;
ALTER FUNCTION "SP_Calls_GetAllAnswered"(timestamp, timestamp, text) OWNER TO tirvanta_search;
REVOKE CREATE ON SCHEMA tirvanta FROM tirvanta_search;
SET ROLE tirvanta_search;
REVOKE ALL ON FUNCTION "SP_Calls_GetByCriteria"(timestamp, timestamp, text),
    "SP_Calls_GetAllMissed"(timestamp, timestamp, text), "SP_Calls_GetAllAnswered"(timestamp, timestamp, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION "SP_Calls_GetByCriteria"(timestamp, timestamp, text),
    "SP_Calls_GetAllMissed"(timestamp, timestamp, text), "SP_Calls_GetAllAnswered"(timestamp, timestamp, text) TO tirvanta_app;
SET ROLE tirvanta_owner;

-- The totals of a search: the same range and condition as its list.
CREATE FUNCTION "SP_Calls_GetStatsByCriteria"("@FromDate" timestamp, "@ToDate" timestamp, "@Criteria" text)
RETURNS TABLE ("TotalCnt" integer, "InCnt" integer, "OutCnt" integer, "InternalCnt" integer, "MissCnt" integer,
               "TotalDuration" text, "InDuration" text, "OutDuration" text, "InternalDuration" text)
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT s.total::integer, s.incoming::integer, s.outgoing::integer, s.internal::integer, s.missed::integer,
           call_duration_text(s.totalsec), call_duration_text(s.insec), call_duration_text(s.outsec),
           call_duration_text(s.internalsec)
    FROM calls_search_totals("@FromDate", calls_search_until("@ToDate"), "@Criteria") s
$$;
