-- User groups, their members and the rights they hold (the tables are in
-- 20_users.sql, beside the people). A user's own rights are the union of the
-- rights of the user's groups ("SP_Personnel_GetPermissions"), so whatever
-- changes here reaches the user at the next reading of the rights.
--
-- How the procedures decide:
-- * "SP_Groups_Delete" answers False, and deletes nothing, while the group
--   still has members or rights rows (or no such group exists).
-- * The two "GetNotUses" lists: the facilities the group has no rights row
--   for, and the people who are not yet members of it (active or not).
-- * A new rights row starts with every right False.
-- * "SP_GroupsPermissions_CopyTo" merges: the target gains every right the
--   source holds and keeps every right it had, so a copy never takes a right
--   away (the protected group's rights cannot be stripped through it). The
--   same group as source and target changes nothing.
-- * A person id arrives as text ("@Pid", as the program holds it): it must be
--   a whole number, else the call is an error.
-- * "@PermitType" picks the kind of right: 1 read, 2 write, 3 delete,
--   4 modify, 5 print; any other value is an error.
-- * A key that no row has: a read gives NULL outputs, an update raises,
--   a delete does nothing. Inserts the tables refuse (an unknown group,
--   person or facility; a second membership or rights row) raise.

-- A person id sent as text, as an integer; anything but a whole number raises.
CREATE FUNCTION group_member_pid(pid text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF pid IS NULL OR btrim(pid) !~ '^[0-9]{1,9}$' THEN
        RAISE EXCEPTION 'a person id must be a whole number' USING ERRCODE = '22P02';
    END IF;
    RETURN btrim(pid)::integer;
END $$;

-- ---------------------------------------------------------------------------
-- Groups

CREATE FUNCTION "SP_Groups_Get"("@GroupID" integer, OUT "@GroupName" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT g.groupname FROM (SELECT 1) one LEFT JOIN usergroups g ON g.groupid = "@GroupID";
$$;

CREATE FUNCTION "SP_Groups_Insert"(OUT "@GroupID" integer, "@GroupName" text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF btrim(coalesce("@GroupName", '')) = '' THEN
        RAISE EXCEPTION 'a group needs a name' USING ERRCODE = '23502';
    END IF;
    INSERT INTO usergroups (groupname) VALUES ("@GroupName") RETURNING groupid INTO "@GroupID";
END $$;

CREATE FUNCTION "SP_Groups_Update"("@GroupID" integer, "@GroupName" text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF btrim(coalesce("@GroupName", '')) = '' THEN
        RAISE EXCEPTION 'a group needs a name' USING ERRCODE = '23502';
    END IF;
    UPDATE usergroups SET groupname = "@GroupName" WHERE groupid = "@GroupID";
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such group' USING ERRCODE = 'P0002';
    END IF;
END $$;

CREATE FUNCTION "SP_Groups_Delete"("@GroupID" integer, OUT "@RetVal" boolean)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    -- Locked first, so that a member or right added meanwhile waits for us.
    PERFORM 1 FROM usergroups WHERE groupid = "@GroupID" FOR UPDATE;
    IF EXISTS (SELECT 1 FROM groupspersons WHERE groupid = "@GroupID")
       OR EXISTS (SELECT 1 FROM groupspermissions WHERE groupid = "@GroupID") THEN
        "@RetVal" := false;
        RETURN;
    END IF;
    DELETE FROM usergroups WHERE groupid = "@GroupID";
    "@RetVal" := FOUND;
EXCEPTION WHEN foreign_key_violation THEN
    "@RetVal" := false; -- data of another family still names the group
END $$;

CREATE FUNCTION "SP_Groups_GetAll"()
RETURNS TABLE ("GroupName" text, "GroupID" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT groupname, groupid FROM usergroups ORDER BY groupid;
$$;

-- ---------------------------------------------------------------------------
-- Members

CREATE FUNCTION "SP_GroupsPersons_Insert"(OUT "@TblKey" integer, "@GroupID" integer, "@Pid" text)
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    INSERT INTO groupspersons (groupid, pid) VALUES ("@GroupID", group_member_pid("@Pid"))
    RETURNING tblkey;
$$;

CREATE FUNCTION "SP_GroupsPersons_GetAll"("@GroupID" integer)
RETURNS TABLE ("UserID" text, "FirstName" text, "LastName" text, "TblKey" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT p.userid, p.firstname, p.lastname, m.tblkey
    FROM groupspersons m JOIN personnel p ON p.pid = m.pid
    WHERE m.groupid = "@GroupID"
    ORDER BY lower(p.userid), m.tblkey;
$$;

CREATE FUNCTION "SP_GroupsPersons_GetNotUses"("@GroupID" integer)
RETURNS TABLE ("FLName" text, "Pid" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT coalesce(p.firstname, '') || ' ' || coalesce(p.lastname, ''), p.pid
    FROM personnel p
    WHERE NOT EXISTS (SELECT 1 FROM groupspersons m WHERE m.groupid = "@GroupID" AND m.pid = p.pid)
    ORDER BY p.pid;
$$;

-- The people who hold a rights row for the facility through any of their
-- groups, once each.
CREATE FUNCTION "SP_GroupsPersons_GetWithFacility"("@FacilityID" integer)
RETURNS TABLE ("Pid" integer, "UserID" text, "FLName" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT p.pid, p.userid, coalesce(p.firstname, '') || ' ' || coalesce(p.lastname, '')
    FROM personnel p
    WHERE EXISTS (SELECT 1 FROM groupspersons m JOIN groupspermissions r ON r.groupid = m.groupid
                  WHERE m.pid = p.pid AND r.facilityid = "@FacilityID")
    ORDER BY p.pid;
$$;

-- The person id is checked before anything is looked at: inside the
-- statement the check would run only when some row is compared with it.
CREATE FUNCTION "SP_GroupsPersons_Delete"("@GroupID" integer, "@Pid" text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
DECLARE
    person integer := group_member_pid("@Pid");
BEGIN
    DELETE FROM groupspersons WHERE groupid = "@GroupID" AND pid = person;
END $$;

CREATE FUNCTION "SP_GroupsPersons_DeleteByKey"("@TblKey" integer)
RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    DELETE FROM groupspersons WHERE tblkey = "@TblKey";
$$;

CREATE FUNCTION "SP_GroupsPersons_DeleteByGroup"("@GroupID" integer)
RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    DELETE FROM groupspersons WHERE groupid = "@GroupID";
$$;

-- ---------------------------------------------------------------------------
-- Rights

CREATE FUNCTION "SP_GroupsPermissions_Get"("@GroupID" integer, "@FacilityID" integer,
    OUT "@Reading" boolean, OUT "@Writing" boolean, OUT "@Deleting" boolean,
    OUT "@Modify" boolean, OUT "@Printing" boolean)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT r.reading, r.writing, r.deleting, r.modify, r.printing
    FROM (SELECT 1) one
    LEFT JOIN groupspermissions r ON r.groupid = "@GroupID" AND r.facilityid = "@FacilityID";
$$;

CREATE FUNCTION "SP_GroupsPermissions_GetAll"("@GroupID" integer)
RETURNS TABLE ("FacilityName" text, "Reading" boolean, "Writing" boolean, "Deleting" boolean,
               "Modify" boolean, "Printing" boolean, "FacilityID" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT f.facilityname, r.reading, r.writing, r.deleting, r.modify, r.printing, r.facilityid
    FROM groupspermissions r JOIN facilities f ON f.facilityid = r.facilityid
    WHERE r.groupid = "@GroupID"
    ORDER BY r.facilityid;
$$;

CREATE FUNCTION "SP_GroupsPermissions_GetNotUses"("@GroupID" integer)
RETURNS TABLE ("FacilityName" text, "FacilityID" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT f.facilityname, f.facilityid
    FROM facilities f
    WHERE NOT EXISTS (SELECT 1 FROM groupspermissions r
                      WHERE r.groupid = "@GroupID" AND r.facilityid = f.facilityid)
    ORDER BY f.facilityid;
$$;

CREATE FUNCTION "SP_GroupsPermissions_Insert"("@GroupID" integer, "@FacilityID" integer)
RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    INSERT INTO groupspermissions (groupid, facilityid) VALUES ("@GroupID", "@FacilityID");
$$;

CREATE FUNCTION "SP_GroupsPermissions_Update"("@GroupID" integer, "@FacilityID" integer,
    "@Reading" boolean, "@Writing" boolean, "@Deleting" boolean, "@Modify" boolean, "@Printing" boolean)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    UPDATE groupspermissions
       SET reading = coalesce("@Reading", false), writing = coalesce("@Writing", false),
           deleting = coalesce("@Deleting", false), modify = coalesce("@Modify", false),
           printing = coalesce("@Printing", false)
     WHERE groupid = "@GroupID" AND facilityid = "@FacilityID";
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such rights row' USING ERRCODE = 'P0002';
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPermissions_UpdateAll"("@GroupID" integer, "@PermitType" integer, "@Status" boolean)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
DECLARE
    status boolean := coalesce("@Status", false);
BEGIN
    IF "@PermitType" IS NULL OR "@PermitType" NOT BETWEEN 1 AND 5 THEN
        RAISE EXCEPTION 'the kind of right must be 1 to 5' USING ERRCODE = '22023';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM usergroups WHERE groupid = "@GroupID") THEN
        RAISE EXCEPTION 'no such group' USING ERRCODE = 'P0002';
    END IF;
    UPDATE groupspermissions
       SET reading  = CASE WHEN "@PermitType" = 1 THEN status ELSE reading END,
           writing  = CASE WHEN "@PermitType" = 2 THEN status ELSE writing END,
           deleting = CASE WHEN "@PermitType" = 3 THEN status ELSE deleting END,
           modify   = CASE WHEN "@PermitType" = 4 THEN status ELSE modify END,
           printing = CASE WHEN "@PermitType" = 5 THEN status ELSE printing END
     WHERE groupid = "@GroupID";
END $$;

CREATE FUNCTION "SP_GroupsPermissions_Delete"("@GroupID" integer, "@FacilityID" integer)
RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    DELETE FROM groupspermissions WHERE groupid = "@GroupID" AND facilityid = "@FacilityID";
$$;

CREATE FUNCTION "SP_GroupsPermissions_DeleteByGroup"("@GroupID" integer)
RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    DELETE FROM groupspermissions WHERE groupid = "@GroupID";
$$;

CREATE FUNCTION "SP_GroupsPermissions_CopyTo"("@FromGroupID" integer, "@ToGroupID" integer)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM usergroups WHERE groupid = "@FromGroupID")
       OR NOT EXISTS (SELECT 1 FROM usergroups WHERE groupid = "@ToGroupID") THEN
        RAISE EXCEPTION 'no such group' USING ERRCODE = 'P0002';
    END IF;
    INSERT INTO groupspermissions AS t (groupid, facilityid, reading, writing, deleting, modify, printing)
    SELECT "@ToGroupID", s.facilityid, s.reading, s.writing, s.deleting, s.modify, s.printing
    FROM groupspermissions s WHERE s.groupid = "@FromGroupID"
    ON CONFLICT (groupid, facilityid) DO UPDATE
       SET reading = t.reading OR excluded.reading, writing = t.writing OR excluded.writing,
           deleting = t.deleting OR excluded.deleting, modify = t.modify OR excluded.modify,
           printing = t.printing OR excluded.printing;
END $$;
