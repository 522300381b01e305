-- The lists of the calls as they come: the live list and its growth, the raw
-- lines of a day, the new-call check and today's counters. Functions whose
-- best plan depends on their range or line are planned for each call with the
-- values given (plan_cache_mode).

-- How many times calls have been taken away (deleted or emptied). The live
-- list grows by the calls after its newest one, and a list that lost a call
-- meanwhile must be read again in full: it reads this beside the new calls.
CREATE TABLE callsremovals (
    onerow boolean PRIMARY KEY DEFAULT true CHECK (onerow),
    stamp  bigint  NOT NULL DEFAULT 0
);
INSERT INTO callsremovals DEFAULT VALUES;

CREATE FUNCTION callsremovals_count() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    UPDATE callsremovals SET stamp = stamp + 1;
    RETURN NULL;
END $$;
CREATE TRIGGER calls_removals_delete AFTER DELETE ON calls
    FOR EACH STATEMENT EXECUTE FUNCTION callsremovals_count();
CREATE TRIGGER calls_removals_truncate AFTER TRUNCATE ON calls
    FOR EACH STATEMENT EXECUTE FUNCTION callsremovals_count();

-- Whether the person holds a grant on every extension of the catalogue.
CREATE FUNCTION calls_sees_every_extension(p_pid integer) RETURNS boolean
LANGUAGE sql STABLE SET search_path = tirvanta, pg_temp AS $$
    SELECT NOT EXISTS (SELECT 1 FROM extension e
                       WHERE NOT EXISTS (SELECT 1 FROM extensionpermissions p
                                         WHERE p.pid = p_pid AND p.extensionid = e.extensionid))
$$;

-- The live list: the calls of [from, to] on the extensions granted to the
-- person, newest first. A person without grants sees none. For a person who
-- sees every extension the grants are not looked at call by call: the calls
-- on the catalogue's extensions are his. The calls come from the date index
-- walked backwards and keep that order while their names are looked up call
-- by call (each name once, then from the look-up's cache), so the day's
-- rows need no sort; joins by hash would lose the order and sort them again,
-- which costs more than the look-ups. The list is refreshed every few seconds with the same shape of
-- values, so its plans are kept for the connection once the server finds
-- them as good as ones made for the values (planning costs as much as the
-- whole query for a few extensions). A list reaches the caller through the
-- function's result store: the lists have the memory to keep a busy day's
-- rows (and their sort) off the disk.
CREATE FUNCTION "SP_Calls_GetAll"("@FromDate" timestamp, "@ToDate" timestamp, "@Pid" integer)
RETURNS SETOF callrow
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET work_mem = '32MB'
SET enable_hashjoin = off SET enable_mergejoin = off AS $$
BEGIN
    IF calls_sees_every_extension("@Pid") THEN
        RETURN QUERY
        SELECT (c.r).* FROM callrows c
        WHERE c.calldatetime >= "@FromDate" AND c.calldatetime <= "@ToDate" AND c.extid IS NOT NULL
        ORDER BY c.calldatetime DESC, c.id DESC;
    ELSE
        RETURN QUERY
        SELECT (c.r).* FROM callrows c
        WHERE c.calldatetime >= "@FromDate" AND c.calldatetime <= "@ToDate"
          AND c.extid IN (SELECT p.extensionid FROM extensionpermissions p WHERE p.pid = "@Pid")
        ORDER BY c.calldatetime DESC, c.id DESC;
    END IF;
END $$;

-- The live list's growth: the calls of the same list stored after the call
-- @AfterID, in the same order. The few new calls are found through the
-- primary key, so each call is planned for its values.
CREATE FUNCTION "SP_Calls_GetAllAfter"("@FromDate" timestamp, "@ToDate" timestamp, "@Pid" integer, "@AfterID" integer)
RETURNS SETOF callrow
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan AS $$
BEGIN
    RETURN QUERY
    SELECT (c.r).* FROM callrows c
    WHERE c.id > "@AfterID" AND c.calldatetime >= "@FromDate" AND c.calldatetime <= "@ToDate"
      AND c.extid IN (SELECT p.extensionid FROM extensionpermissions p WHERE p.pid = "@Pid")
    ORDER BY c.calldatetime DESC, c.id DESC;
END $$;

-- What a grown live list depends on beyond its new calls: the calls taken
-- away so far and the person's grants. The list is read again in full when
-- this changes.
CREATE FUNCTION "SP_Calls_GetLiveStamp"("@Pid" integer, OUT "@Stamp" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT (SELECT r.stamp FROM callsremovals r)::text || '/'
        || (SELECT count(*) || '/' || coalesce(sum(hashint4(p.extensionid)), 0)
            FROM extensionpermissions p WHERE p.pid = "@Pid")
$$;

-- The same without a person, for another database's connection.
CREATE FUNCTION "SP_Calls_GetAll"("@FromDate" timestamp, "@ToDate" timestamp)
RETURNS SETOF callrow
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET work_mem = '32MB' AS $$
BEGIN
    RETURN QUERY
    SELECT (c.r).* FROM callrows c
    WHERE c.calldatetime >= "@FromDate" AND c.calldatetime <= "@ToDate"
    ORDER BY c.calldatetime DESC, c.id DESC;
END $$;

-- The raw lines received on the day of @LogDate, oldest first.
CREATE FUNCTION "SP_CallsLog_GetByDate"("@LogDate" timestamp)
RETURNS TABLE ("CallLog" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT l.calllog FROM callslog l
    WHERE l.logdate >= date_trunc('day', "@LogDate") AND l.logdate < date_trunc('day', "@LogDate") + interval '1 day'
    ORDER BY l.logdate, l.id
$$;

-- Calls from @ID on, in call order (nothing in the program calls it).
CREATE FUNCTION "SP_Calls_GetFrom"("@ID" integer)
RETURNS SETOF callrow
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp SET plan_cache_mode = force_custom_plan AS $$
BEGIN
    RETURN QUERY SELECT (c.r).* FROM callrows c WHERE c.id >= "@ID" ORDER BY c.id;
END $$;

-- The newest call (nothing in the program calls it).
CREATE FUNCTION "SP_Calls_GetLast"()
RETURNS SETOF callrow
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT (c.r).* FROM callrows c ORDER BY c.id DESC LIMIT 1
$$;

-- ---------------------------------------------------------------------------
-- The new-call check: the incoming calls stored since this workstation's
-- previous check, each given once. The workstation is the connection's
-- application name. Its first check only records the newest call. Two checks
-- of one workstation at once share the calls out: the mark moves only from
-- the value its check read.

-- The new-call check's mark per workstation (the connection's application
-- name): the newest call id that workstation has been told about.
CREATE TABLE callsnotified (
    appname   text      PRIMARY KEY,
    lastid    integer   NOT NULL,
    checkdate timestamp NOT NULL DEFAULT localtimestamp
);

-- Catch-up window: a workstation that has not checked for a minute (the
-- program was closed, or could not reach the server) is not told of every
-- call it missed; like a first check, it resumes from the newest call. A
-- program restarted within the minute is told of the calls in between. The
-- program checks every second, so its last check time is written at most
-- every ten seconds while nothing new arrives.
CREATE FUNCTION "SP_Calls_CheckReceiveCall"()
RETURNS TABLE ("ID" integer, "DialedNumber" text, "DialedName" text, "Extension" integer,
               "ExtensionName" text, "CallTime" text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
#variable_conflict use_column
DECLARE
    catchup constant interval := interval '1 minute';
    v_app  text := current_setting('application_name');
    v_last integer;
    v_seen timestamp;
    v_top  integer;
BEGIN
    SELECT n.lastid, n.checkdate INTO v_last, v_seen FROM callsnotified n WHERE n.appname = v_app;
    v_top := coalesce((SELECT max(c.id) FROM calls c), 0);
    IF v_last IS NULL THEN
        INSERT INTO callsnotified (appname, lastid) VALUES (v_app, v_top)
        ON CONFLICT (appname) DO NOTHING;
        RETURN;
    END IF;
    IF v_seen < localtimestamp - catchup THEN
        UPDATE callsnotified n SET lastid = greatest(v_top, v_last), checkdate = localtimestamp
        WHERE n.appname = v_app AND n.lastid = v_last;
        RETURN;
    END IF;
    IF v_top <= v_last THEN
        UPDATE callsnotified n SET checkdate = localtimestamp
        WHERE n.appname = v_app AND n.checkdate < localtimestamp - interval '10 seconds';
        RETURN;
    END IF;
    UPDATE callsnotified n SET lastid = v_top, checkdate = localtimestamp
    WHERE n.appname = v_app AND n.lastid = v_last;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    -- Usually one call: its names are looked up through their keys, as the
    -- call rows name them (an incoming call is named by the address book).
    RETURN QUERY
    SELECT c.id, c.dialednumber::text,
           coalesce((SELECT p.name FROM addressbook_phone p WHERE p.digits = c.dialeddigits
                     ORDER BY p.tblkey LIMIT 1), '')::text,
           c.extension,
           coalesce((SELECT e.extensionname FROM extension e WHERE e.extensioncode = c.extension), '')::text,
           to_char(c.calldatetime, 'HH24:MI:SS')
    FROM calls c WHERE c.id > v_last AND c.id <= v_top AND c.calltype = 0 ORDER BY c.id;
END $$;

-- ---------------------------------------------------------------------------
-- Today's counters: the calls of @StatDate's day.
CREATE FUNCTION "SP_Calls_GetStats"("@StatDate" timestamp,
    OUT "@CallsCnt" integer, OUT "@InCnt" integer, OUT "@OutCnt" integer,
    OUT "@InternalCnt" integer, OUT "@MissCnt" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT coalesce(sum(d.cnt), 0)::integer, coalesce(sum(d.cnt) FILTER (WHERE d.calltype = 0), 0)::integer,
           coalesce(sum(d.cnt) FILTER (WHERE d.calltype = 1), 0)::integer,
           coalesce(sum(d.cnt) FILTER (WHERE d.calltype = 2), 0)::integer, coalesce(sum(d.missed), 0)::integer
    FROM callsperday d
    WHERE d.day = "@StatDate"::date
$$;
