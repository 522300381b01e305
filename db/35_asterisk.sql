-- The Asterisk server beside the exchange: the one row of parameters for
-- reaching it, its call-detail records (CDRs, written by Asterisk or its
-- bridge, never by a window) and the call-survey queries over them.
--
-- Survey answers: a caller answers the survey by pressing a key, which
-- Asterisk leaves in the CDR's userfield. asterisk_survey_answer names the
-- userfields that are survey answers ("1" → "عالی", ...); a CDR whose
-- userfield is not listed there took no part in the survey. Both survey
-- procedures and the calls read answers through this one definition.
--
-- Link to the call records: a call and its CDR share the recording's file
-- name (calls.recordingfile = asterisk_cdr.recordingfile, never empty), the
-- name under which playback fetches the recording. A call whose recording
-- has a CDR carries that CDR's answer description in calls.surveyresult
-- (empty when the CDR holds no answer), so the search lists and the survey
-- report agree; a call without such a CDR keeps the value it was stored with.
-- The triggers below keep calls.surveyresult in step when CDRs or answers
-- change; 40_calls.sql fills it when a call is stored. Several CDRs of one
-- recording: the newest counts.
--
-- Passwords in the parameter row are stored in the program's protected text
-- form as the settings window writes them; nothing here reads them.

CREATE TABLE asterisk_sysparam (
    id            integer PRIMARY KEY CHECK (id = 1),
    ipaddress     varchar(15),
    serviceport   integer,
    username      varchar(50),
    userpass      varchar(80),
    reloadperiod  integer,
    voicerootpath varchar(50),
    mysqluser     varchar(50),
    mysqlpass     varchar(80),
    mysqlport     integer
);

-- A new database: no server address yet, the usual ports and accounts.
INSERT INTO asterisk_sysparam VALUES (1, '', 22, 'root', '', 60, '/', 'root', '', 3306);

-- Asterisk's PostgreSQL CDR module writes these rows itself (see README): it
-- fills every NOT NULL column that has no default and no CDR field of its
-- name with '', so the key's numbers come from a column default (a sequence),
-- which the module leaves alone, not from an identity column, which it
-- would fill with '' and fail.
CREATE TABLE asterisk_cdr (
    acctid        serial PRIMARY KEY,
    calldate      timestamp    NOT NULL,
    clid          varchar(80)  NOT NULL DEFAULT '',
    src           varchar(80)  NOT NULL DEFAULT '',
    dst           varchar(80)  NOT NULL DEFAULT '',
    dcontext      varchar(80)  NOT NULL DEFAULT '',
    channel       varchar(80)  NOT NULL DEFAULT '',
    dstchannel    varchar(80)  NOT NULL DEFAULT '',
    lastapp       varchar(80)  NOT NULL DEFAULT '',
    lastdata      varchar(80)  NOT NULL DEFAULT '',
    duration      integer      NOT NULL DEFAULT 0,
    billsec       integer      NOT NULL DEFAULT 0,
    disposition   varchar(45)  NOT NULL DEFAULT '',
    amaflags      integer      NOT NULL DEFAULT 0,
    accountcode   varchar(20)  NOT NULL DEFAULT '',
    uniqueid      varchar(150) NOT NULL DEFAULT '',
    userfield     varchar(255) NOT NULL DEFAULT '',
    recordingfile varchar(255) NOT NULL DEFAULT ''
);
CREATE INDEX asterisk_cdr_calldate_idx ON asterisk_cdr (calldate);
CREATE INDEX asterisk_cdr_recordingfile_idx ON asterisk_cdr (recordingfile) WHERE recordingfile <> '';

-- The description fits calls.surveyresult.
CREATE TABLE asterisk_survey_answer (
    userfield   varchar(255) PRIMARY KEY,
    description varchar(50)  NOT NULL
);

-- The survey answer of the newest CDR of a recording: its description, ''
-- when that CDR holds no answer, NULL when the recording has no CDR.
CREATE FUNCTION asterisk_survey_of(p_recordingfile text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(a.description, '')::text
    FROM tirvanta.asterisk_cdr c
    LEFT JOIN tirvanta.asterisk_survey_answer a ON a.userfield = c.userfield
    WHERE c.recordingfile = p_recordingfile AND p_recordingfile <> ''
    ORDER BY c.calldate DESC, c.acctid DESC
    LIMIT 1
$$;

-- Brings the calls of the given recordings in step with their CDRs (plpgsql:
-- the calls table comes later, in 40_calls.sql).
CREATE FUNCTION asterisk_refresh_calls(p_recordings text[]) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE tirvanta.calls c
       SET surveyresult = s.answer
      FROM (SELECT r, coalesce(tirvanta.asterisk_survey_of(r), '') AS answer
            FROM unnest(p_recordings) AS r WHERE r <> '' GROUP BY r) s
     WHERE c.recordingfile = s.r AND c.surveyresult <> s.answer;
END $$;

CREATE FUNCTION asterisk_cdr_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
        PERFORM asterisk_refresh_calls(ARRAY(SELECT recordingfile::text FROM new_rows));
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        PERFORM asterisk_refresh_calls(ARRAY(SELECT recordingfile::text FROM old_rows));
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER asterisk_cdr_insert AFTER INSERT ON asterisk_cdr REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION asterisk_cdr_changed();
CREATE TRIGGER asterisk_cdr_update AFTER UPDATE ON asterisk_cdr REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION asterisk_cdr_changed();
CREATE TRIGGER asterisk_cdr_delete AFTER DELETE ON asterisk_cdr REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION asterisk_cdr_changed();

CREATE FUNCTION asterisk_answer_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
DECLARE
    fields text[] := '{}';
BEGIN
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
        fields := fields || ARRAY(SELECT userfield::text FROM new_rows);
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        fields := fields || ARRAY(SELECT userfield::text FROM old_rows);
    END IF;
    PERFORM asterisk_refresh_calls(ARRAY(
        SELECT DISTINCT c.recordingfile::text FROM asterisk_cdr c
        WHERE c.recordingfile <> '' AND c.userfield = ANY (fields)));
    RETURN NULL;
END $$;
CREATE TRIGGER asterisk_answer_insert AFTER INSERT ON asterisk_survey_answer REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION asterisk_answer_changed();
CREATE TRIGGER asterisk_answer_update AFTER UPDATE ON asterisk_survey_answer
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION asterisk_answer_changed();
CREATE TRIGGER asterisk_answer_delete AFTER DELETE ON asterisk_survey_answer REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION asterisk_answer_changed();

-- Row trigger of calls (created in 40_calls.sql, where the table is): a call
-- stored with a recording that already has a CDR takes that CDR's answer.
CREATE FUNCTION calls_survey_from_cdr() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    NEW.surveyresult := coalesce(asterisk_survey_of(NEW.recordingfile), NEW.surveyresult);
    RETURN NEW;
END $$;

-- ---------------------------------------------------------------------------
-- Procedures.

-- The parameter row; without one, every output is NULL.
CREATE FUNCTION "SP_Asterisk_SysParam_Get"(
    OUT "@IPAddress" text, OUT "@ServicePort" integer, OUT "@UserName" text, OUT "@UserPass" text,
    OUT "@ReloadPeriod" integer, OUT "@VoiceRootPath" text, OUT "@MySQLUser" text, OUT "@MySQLPass" text,
    OUT "@MySQLPort" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT s.ipaddress, s.serviceport, s.username, s.userpass, s.reloadperiod, s.voicerootpath,
           s.mysqluser, s.mysqlpass, s.mysqlport
    FROM (SELECT 1) one LEFT JOIN asterisk_sysparam s ON s.id = 1;
$$;

-- Writes the row, making it when there is none.
CREATE FUNCTION "SP_Asterisk_SysParam_Update"(
    "@IPAddress" text, "@ServicePort" integer, "@UserName" text, "@UserPass" text,
    "@ReloadPeriod" integer, "@VoiceRootPath" text, "@MySQLUser" text, "@MySQLPass" text,
    "@MySQLPort" integer)
RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    INSERT INTO asterisk_sysparam AS s (id, ipaddress, serviceport, username, userpass, reloadperiod,
                                        voicerootpath, mysqluser, mysqlpass, mysqlport)
    VALUES (1, "@IPAddress", "@ServicePort", "@UserName", "@UserPass", "@ReloadPeriod",
            "@VoiceRootPath", "@MySQLUser", "@MySQLPass", "@MySQLPort")
    ON CONFLICT (id) DO UPDATE
       SET ipaddress = EXCLUDED.ipaddress, serviceport = EXCLUDED.serviceport,
           username = EXCLUDED.username, userpass = EXCLUDED.userpass,
           reloadperiod = EXCLUDED.reloadperiod, voicerootpath = EXCLUDED.voicerootpath,
           mysqluser = EXCLUDED.mysqluser, mysqlpass = EXCLUDED.mysqlpass, mysqlport = EXCLUDED.mysqlport;
$$;

-- NULL texts are stored empty and NULL numbers as 0; a missing date is an error.
CREATE FUNCTION "SP_Asterisk_CDR_Insert"(OUT "@AcctId" integer,
    "@calldate" timestamp, "@clid" text, "@src" text, "@dst" text, "@dcontext" text,
    "@channel" text, "@dstchannel" text, "@lastapp" text, "@lastdata" text,
    "@duration" integer, "@billsec" integer, "@disposition" text, "@amaflags" integer,
    "@accountcode" text, "@uniqueid" text, "@userfield" text, "@recordingfile" text)
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    INSERT INTO asterisk_cdr (calldate, clid, src, dst, dcontext, channel, dstchannel, lastapp, lastdata,
                              duration, billsec, disposition, amaflags, accountcode, uniqueid, userfield,
                              recordingfile)
    VALUES ("@calldate", coalesce("@clid", ''), coalesce("@src", ''), coalesce("@dst", ''),
            coalesce("@dcontext", ''), coalesce("@channel", ''), coalesce("@dstchannel", ''),
            coalesce("@lastapp", ''), coalesce("@lastdata", ''), coalesce("@duration", 0),
            coalesce("@billsec", 0), coalesce("@disposition", ''), coalesce("@amaflags", 0),
            coalesce("@accountcode", ''), coalesce("@uniqueid", ''), coalesce("@userfield", ''),
            coalesce("@recordingfile", ''))
    RETURNING acctid;
$$;

-- The moment of the newest CDR, "yyyy/MM/dd HH:mm:ss"; NULL when there is none.
CREATE FUNCTION "GetAsterisk_Last_CDR"() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT to_char(max(calldate), 'YYYY/MM/DD HH24:MI:SS') FROM asterisk_cdr;
$$;

-- The answered surveys of [start, end], one row per CDR in time order, under
-- Persian headers.
CREATE FUNCTION "SP_Asterisk_GetSurveyReport"("@StartDate" timestamp, "@EndDate" timestamp)
RETURNS TABLE ("تاریخ" text, "ساعت" text, "شماره تماس گیرنده" text, "شماره مقصد" text,
               "مدت مکالمه" text, "نتیجه نظرسنجی" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT persian_date(c.calldate::date), to_char(c.calldate, 'HH24:MI:SS'), c.src::text, c.dst::text,
           to_char(make_interval(secs => c.billsec), 'HH24:MI:SS'), a.description::text
    FROM asterisk_cdr c
    JOIN asterisk_survey_answer a ON a.userfield = c.userfield
    WHERE c.calldate BETWEEN "@StartDate" AND "@EndDate"
    ORDER BY c.calldate, c.acctid;
$$;

-- The count of each answer in [start, end], in answer order.
CREATE FUNCTION "SP_Asterisk_GetSurveyStats"("@StartDate" timestamp, "@EndDate" timestamp)
RETURNS TABLE ("Cnt" integer, "userfieldDesc" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT count(*)::integer, a.description::text
    FROM asterisk_cdr c
    JOIN asterisk_survey_answer a ON a.userfield = c.userfield
    WHERE c.calldate BETWEEN "@StartDate" AND "@EndDate"
    GROUP BY a.userfield, a.description
    ORDER BY a.userfield;
$$;
