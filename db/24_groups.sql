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
-- * A group name that looks like another group's (name_key in 20_users.sql:
--   blanks, look-alike letters and letter case aside) raises
--   unique_violation; a name is stored trimmed.
-- * The protected group "مدیر سیستم" is the group flagged so
--   (protected_group()), whatever it is called now.
-- * Removing the last active member of the protected group raises (SQLSTATE
--   TV001), and so does taking from it any right on the facilities that
--   administer users, groups and rights (100 to 104): whoever holds those
--   can mend everything else, and without them nobody but the database's
--   superuser can.
-- * Nobody gives a right he does not hold himself, and only a member of the
--   protected group changes its members or rights. The program's one login
--   cannot tell who acts, so the program names the signed-in person, and
--   the window's changes go through the "...Guarded" procedures at the end
--   of this file: each judges and makes its change in one call, against
--   the rights the actor holds through his groups at that moment (his right
--   on the window's facility included), facility by facility and kind by
--   kind, and answers a verdict (20_users.sql). The question procedures
--   ("SP_GroupsPersons_MayChange", "SP_GroupsPermissions_MayChange",
--   "SP_GroupsPermissions_MayCopy") judge the same way without acting, for
--   a window that asks before it opens a picker or puts a question.
-- * "SP_GroupsPermissions_UpdateKind" changes one kind of right on one row
--   and leaves the other four as they are stored, so that a window showing
--   a row another administrator has changed since puts nothing back.

-- A person id sent as text, as an integer; anything but a whole number raises.
CREATE FUNCTION group_member_pid(pid text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF pid IS NULL OR btrim(pid) !~ '^[0-9]{1,9}$' THEN
        RAISE EXCEPTION 'a person id must be a whole number' USING ERRCODE = '22P02';
    END IF;
    RETURN btrim(pid)::integer;
END $$;

CREATE FUNCTION is_member(grp integer, person integer) RETURNS boolean
LANGUAGE sql STABLE SET search_path = tirvanta, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM groupspersons WHERE groupid = grp AND pid = person);
$$;

-- Raises when the change would take from the protected group a right on
-- 100 to 104: `facility` is the row that loses one, NULL every row of the
-- group.
CREATE FUNCTION refuse_protected_rights_loss(grp integer, facility integer) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF grp = protected_group()
       AND EXISTS (SELECT 1 FROM groupspermissions
                   WHERE groupid = grp AND facilityid BETWEEN 100 AND 104
                     AND (facility IS NULL OR facilityid = facility)) THEN
        RAISE EXCEPTION 'the group "مدیر سیستم" keeps every right on the facilities 100 to 104'
              USING ERRCODE = 'TV001';
    END IF;
END $$;

-- ---------------------------------------------------------------------------
-- Groups

CREATE FUNCTION "SP_Groups_Get"("@GroupID" integer, OUT "@GroupName" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT g.groupname FROM (SELECT 1) one LEFT JOIN usergroups g ON g.groupid = "@GroupID";
$$;

-- The group, other than "@GroupID", whose name has the key of "@GroupName":
-- the one a refused name is taken by (the window names it). Empty when none.
CREATE FUNCTION "SP_Groups_NameHolder"("@GroupName" text, "@GroupID" integer, OUT "@Holder" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT coalesce((SELECT g.groupname FROM usergroups g
                     WHERE name_key(g.groupname) = name_key(coalesce("@GroupName", ''))
                       AND g.groupid <> coalesce("@GroupID", 0)
                     ORDER BY g.groupid LIMIT 1), '');
$$;

CREATE FUNCTION "SP_Groups_Insert"(OUT "@GroupID" integer, "@GroupName" text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF name_key(coalesce("@GroupName", '')) = '' THEN
        RAISE EXCEPTION 'a group needs a name' USING ERRCODE = '23502';
    END IF;
    INSERT INTO usergroups (groupname) VALUES (name_trim("@GroupName")) RETURNING groupid INTO "@GroupID";
END $$;

CREATE FUNCTION "SP_Groups_Update"("@GroupID" integer, "@GroupName" text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF name_key(coalesce("@GroupName", '')) = '' THEN
        RAISE EXCEPTION 'a group needs a name' USING ERRCODE = '23502';
    END IF;
    UPDATE usergroups SET groupname = name_trim("@GroupName") WHERE groupid = "@GroupID";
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
-- Raises when taking the person out of the group would leave the
-- protected group without an active member.
CREATE FUNCTION refuse_member_removal(grp integer, person integer) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF grp = protected_group() AND last_active_admin(person) THEN
        PERFORM refuse_lockout();
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPersons_Delete"("@GroupID" integer, "@Pid" text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
DECLARE
    person integer := group_member_pid("@Pid");
BEGIN
    PERFORM refuse_member_removal("@GroupID", person);
    DELETE FROM groupspersons WHERE groupid = "@GroupID" AND pid = person;
END $$;

CREATE FUNCTION "SP_GroupsPersons_DeleteByKey"("@TblKey" integer)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
DECLARE
    m groupspersons%ROWTYPE;
BEGIN
    SELECT * INTO m FROM groupspersons WHERE tblkey = "@TblKey";
    IF FOUND THEN
        PERFORM refuse_member_removal(m.groupid, m.pid);
    END IF;
    DELETE FROM groupspersons WHERE tblkey = "@TblKey";
END $$;

CREATE FUNCTION "SP_GroupsPersons_DeleteByGroup"("@GroupID" integer)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM usergroups g JOIN groupspersons m ON m.groupid = g.groupid
               JOIN personnel p ON p.pid = m.pid
               WHERE g.groupid = "@GroupID" AND g.isprotected AND p.accountstatus) THEN
        PERFORM refuse_lockout();
    END IF;
    DELETE FROM groupspersons WHERE groupid = "@GroupID";
END $$;

-- May the person change the group's members (or copy its rights into
-- another group)? 0 yes; 2 no, the group holds a right the person does not
-- hold through his own groups (facility by facility, right by right); 1 no,
-- it is the protected group "مدیر سیستم" and he is not a member of it.
CREATE FUNCTION members_verdict(grp integer, actor integer) RETURNS integer
LANGUAGE sql STABLE SET search_path = tirvanta, pg_temp AS $$
    SELECT CASE
        WHEN EXISTS (SELECT 1 FROM groupspermissions g LEFT JOIN actor_rights(actor) o USING (facilityid)
                     WHERE g.groupid = grp
                       AND lacks_right(o.held, ARRAY[g.reading, g.writing, g.deleting, g.modify, g.printing])) THEN 2
        WHEN grp = protected_group() AND NOT is_member(grp, actor) THEN 1
        ELSE 0 END;
$$;

CREATE FUNCTION "SP_GroupsPersons_MayChange"("@GroupID" integer, "@Pid" integer, OUT "@Result" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT members_verdict("@GroupID", "@Pid");
$$;

-- The group window's member changes, judged where they are made (the
-- verdicts of 20_users.sql): the actor needs the add (write) or delete
-- right on members, and members_verdict 0.
CREATE FUNCTION "SP_GroupsPersons_InsertGuarded"(OUT "@TblKey" integer, "@GroupID" integer, "@Pid" text,
    "@ActorPid" integer, OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    "@Result" := CASE WHEN NOT actor_holds("@ActorPid", 104, 2) THEN 3
                      ELSE members_verdict("@GroupID", "@ActorPid") END;
    IF "@Result" = 0 THEN
        "@TblKey" := "SP_GroupsPersons_Insert"("@GroupID", "@Pid");
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPersons_DeleteByKeyGuarded"("@TblKey" integer, "@ActorPid" integer, OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
DECLARE
    grp integer;
BEGIN
    SELECT groupid INTO grp FROM groupspersons WHERE tblkey = "@TblKey";
    "@Result" := CASE WHEN NOT actor_holds("@ActorPid", 104, 3) THEN 3
                      WHEN grp IS NULL THEN 0
                      ELSE members_verdict(grp, "@ActorPid") END;
    IF "@Result" = 0 THEN
        PERFORM "SP_GroupsPersons_DeleteByKey"("@TblKey");
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPersons_DeleteByGroupGuarded"("@GroupID" integer, "@ActorPid" integer, OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    "@Result" := CASE WHEN NOT actor_holds("@ActorPid", 104, 3) THEN 3
                      ELSE members_verdict("@GroupID", "@ActorPid") END;
    IF "@Result" = 0 THEN
        PERFORM "SP_GroupsPersons_DeleteByGroup"("@GroupID");
    END IF;
END $$;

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

-- May the person make this change to the group's rights? `kind` 1 to 5 is
-- one kind of right on the row of `facility` (0: on every row of the group,
-- as the header menu does), 0 the row itself (added or removed); `status`
-- True gives, False takes away. 0 yes; 1 no, it is the protected group and
-- he is not a member of it; 2 no, it gives a right he does not hold (a kind
-- a row does not hold yet, on a facility where he lacks it; a row on a
-- facility he holds no right on). What the protected group keeps is not
-- judged here: the procedures that take rights away refuse it.
CREATE FUNCTION rights_verdict(grp integer, facility integer, kind integer, status boolean, actor integer)
RETURNS integer
LANGUAGE plpgsql STABLE SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF kind IS NULL OR kind NOT BETWEEN 0 AND 5 THEN
        RAISE EXCEPTION 'the kind of right must be 0 to 5' USING ERRCODE = '22023';
    END IF;
    IF grp = protected_group() AND NOT is_member(grp, actor) THEN
        RETURN 1;
    ELSIF NOT coalesce(status, false) THEN
        RETURN 0;
    ELSIF kind = 0 THEN
        RETURN CASE WHEN EXISTS (SELECT 1 FROM actor_rights(actor) o
                                 WHERE o.facilityid = facility AND true = ANY (o.held))
                    THEN 0 ELSE 2 END;
    END IF;
    RETURN CASE WHEN EXISTS (
        SELECT 1 FROM groupspermissions g LEFT JOIN actor_rights(actor) o USING (facilityid)
        WHERE g.groupid = grp AND (facility = 0 OR g.facilityid = facility)
          AND NOT (ARRAY[g.reading, g.writing, g.deleting, g.modify, g.printing])[kind]
          AND NOT coalesce(o.held[kind], false)) THEN 2 ELSE 0 END;
END $$;

CREATE FUNCTION "SP_GroupsPermissions_MayChange"("@GroupID" integer, "@FacilityID" integer,
    "@PermitType" integer, "@Status" boolean, "@Pid" integer, OUT "@Result" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT rights_verdict("@GroupID", "@FacilityID", "@PermitType", "@Status", "@Pid");
$$;

-- May the person copy the rights of one group into another? 0 yes; 1 no,
-- the target is the protected group and he is not a member of it; 2 no, the
-- target would gain a right that he does not hold.
CREATE FUNCTION copy_verdict(source integer, target integer, actor integer) RETURNS integer
LANGUAGE sql STABLE SET search_path = tirvanta, pg_temp AS $$
    SELECT CASE
        WHEN target = protected_group() AND NOT is_member(target, actor) THEN 1
        WHEN EXISTS (
            SELECT 1 FROM groupspermissions s
            LEFT JOIN groupspermissions t ON t.groupid = target AND t.facilityid = s.facilityid
            LEFT JOIN actor_rights(actor) o ON o.facilityid = s.facilityid
            WHERE s.groupid = source
              AND lacks_right(o.held, ARRAY[s.reading AND NOT coalesce(t.reading, false),
                                            s.writing AND NOT coalesce(t.writing, false),
                                            s.deleting AND NOT coalesce(t.deleting, false),
                                            s.modify AND NOT coalesce(t.modify, false),
                                            s.printing AND NOT coalesce(t.printing, false)])) THEN 2
        ELSE 0 END;
$$;

CREATE FUNCTION "SP_GroupsPermissions_MayCopy"("@FromGroupID" integer, "@ToGroupID" integer,
    "@Pid" integer, OUT "@Result" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT copy_verdict("@FromGroupID", "@ToGroupID", "@Pid");
$$;

CREATE FUNCTION "SP_GroupsPermissions_Update"("@GroupID" integer, "@FacilityID" integer,
    "@Reading" boolean, "@Writing" boolean, "@Deleting" boolean, "@Modify" boolean, "@Printing" boolean)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF NOT (coalesce("@Reading", false) AND coalesce("@Writing", false) AND coalesce("@Deleting", false)
            AND coalesce("@Modify", false) AND coalesce("@Printing", false)) THEN
        PERFORM refuse_protected_rights_loss("@GroupID", "@FacilityID");
    END IF;
    UPDATE groupspermissions
       SET reading = coalesce("@Reading", false), writing = coalesce("@Writing", false),
           deleting = coalesce("@Deleting", false), modify = coalesce("@Modify", false),
           printing = coalesce("@Printing", false)
     WHERE groupid = "@GroupID" AND facilityid = "@FacilityID";
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such rights row' USING ERRCODE = 'P0002';
    END IF;
END $$;

-- Sets one kind of right (1 read … 5 print) on the group's row of the
-- facility, or on all its rows when facility is NULL; the other kinds stay
-- as they are stored. The number of rows changed.
CREATE FUNCTION set_right_kind(grp integer, facility integer, kind integer, status boolean)
RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = tirvanta, pg_temp AS $$
DECLARE
    changed integer;
BEGIN
    UPDATE groupspermissions
       SET reading  = CASE WHEN kind = 1 THEN status ELSE reading END,
           writing  = CASE WHEN kind = 2 THEN status ELSE writing END,
           deleting = CASE WHEN kind = 3 THEN status ELSE deleting END,
           modify   = CASE WHEN kind = 4 THEN status ELSE modify END,
           printing = CASE WHEN kind = 5 THEN status ELSE printing END
     WHERE groupid = grp AND (facility IS NULL OR facilityid = facility);
    GET DIAGNOSTICS changed = ROW_COUNT;
    RETURN changed;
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
    IF NOT status THEN
        PERFORM refuse_protected_rights_loss("@GroupID", NULL);
    END IF;
    PERFORM set_right_kind("@GroupID", NULL, "@PermitType", status);
END $$;

-- One kind of right (1 read … 5 print) on one row; the other four stay as
-- they are stored.
CREATE FUNCTION "SP_GroupsPermissions_UpdateKind"("@GroupID" integer, "@FacilityID" integer,
    "@PermitType" integer, "@Status" boolean)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
DECLARE
    status boolean := coalesce("@Status", false);
BEGIN
    IF "@PermitType" IS NULL OR "@PermitType" NOT BETWEEN 1 AND 5 THEN
        RAISE EXCEPTION 'the kind of right must be 1 to 5' USING ERRCODE = '22023';
    END IF;
    IF NOT status THEN
        PERFORM refuse_protected_rights_loss("@GroupID", "@FacilityID");
    END IF;
    IF set_right_kind("@GroupID", "@FacilityID", "@PermitType", status) = 0 THEN
        RAISE EXCEPTION 'no such rights row' USING ERRCODE = 'P0002';
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPermissions_Delete"("@GroupID" integer, "@FacilityID" integer)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    PERFORM refuse_protected_rights_loss("@GroupID", "@FacilityID");
    DELETE FROM groupspermissions WHERE groupid = "@GroupID" AND facilityid = "@FacilityID";
END $$;

CREATE FUNCTION "SP_GroupsPermissions_DeleteByGroup"("@GroupID" integer)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    PERFORM refuse_protected_rights_loss("@GroupID", NULL);
    DELETE FROM groupspermissions WHERE groupid = "@GroupID";
END $$;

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

-- The group window's rights changes, judged where they are made (the
-- verdicts of 20_users.sql). The actor needs, on the rights (103): add
-- (write) for a new row or a copy, delete to remove rows, modify and also
-- the members' modify (104) for the check boxes, so that a member
-- administrator grants nothing.
CREATE FUNCTION rights_change_verdict(grp integer, facility integer, kind integer, status boolean, actor integer)
RETURNS integer
LANGUAGE sql STABLE SET search_path = tirvanta, pg_temp AS $$
    SELECT CASE
        WHEN kind = 0 AND status AND NOT actor_holds(actor, 103, 2) THEN 3
        WHEN kind = 0 AND NOT status AND NOT actor_holds(actor, 103, 3) THEN 3
        WHEN kind <> 0 AND NOT (actor_holds(actor, 103, 4) AND actor_holds(actor, 104, 4)) THEN 3
        ELSE rights_verdict(grp, facility, kind, status, actor) END;
$$;

CREATE FUNCTION "SP_GroupsPermissions_InsertGuarded"("@GroupID" integer, "@FacilityID" integer,
    "@ActorPid" integer, OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    "@Result" := rights_change_verdict("@GroupID", "@FacilityID", 0, true, "@ActorPid");
    IF "@Result" = 0 THEN
        PERFORM "SP_GroupsPermissions_Insert"("@GroupID", "@FacilityID");
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPermissions_UpdateKindGuarded"("@GroupID" integer, "@FacilityID" integer,
    "@PermitType" integer, "@Status" boolean, "@ActorPid" integer, OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF "@PermitType" IS NULL OR "@PermitType" NOT BETWEEN 1 AND 5 THEN
        RAISE EXCEPTION 'the kind of right must be 1 to 5' USING ERRCODE = '22023';
    END IF;
    "@Result" := rights_change_verdict("@GroupID", "@FacilityID", "@PermitType", coalesce("@Status", false), "@ActorPid");
    IF "@Result" = 0 THEN
        PERFORM "SP_GroupsPermissions_UpdateKind"("@GroupID", "@FacilityID", "@PermitType", "@Status");
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPermissions_UpdateAllGuarded"("@GroupID" integer, "@PermitType" integer,
    "@Status" boolean, "@ActorPid" integer, OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    IF "@PermitType" IS NULL OR "@PermitType" NOT BETWEEN 1 AND 5 THEN
        RAISE EXCEPTION 'the kind of right must be 1 to 5' USING ERRCODE = '22023';
    END IF;
    "@Result" := rights_change_verdict("@GroupID", 0, "@PermitType", coalesce("@Status", false), "@ActorPid");
    IF "@Result" = 0 THEN
        PERFORM "SP_GroupsPermissions_UpdateAll"("@GroupID", "@PermitType", "@Status");
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPermissions_DeleteGuarded"("@GroupID" integer, "@FacilityID" integer,
    "@ActorPid" integer, OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    "@Result" := rights_change_verdict("@GroupID", "@FacilityID", 0, false, "@ActorPid");
    IF "@Result" = 0 THEN
        PERFORM "SP_GroupsPermissions_Delete"("@GroupID", "@FacilityID");
    END IF;
END $$;

CREATE FUNCTION "SP_GroupsPermissions_DeleteByGroupGuarded"("@GroupID" integer, "@ActorPid" integer,
    OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    "@Result" := rights_change_verdict("@GroupID", 0, 0, false, "@ActorPid");
    IF "@Result" = 0 THEN
        PERFORM "SP_GroupsPermissions_DeleteByGroup"("@GroupID");
    END IF;
END $$;

-- A copy needs the add right on rights; the source is judged as a change of
-- its members (4 when it holds a right the actor lacks; the protected group
-- may be copied from), the target as copy_verdict.
CREATE FUNCTION "SP_GroupsPermissions_CopyToGuarded"("@FromGroupID" integer, "@ToGroupID" integer,
    "@ActorPid" integer, OUT "@Result" integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    "@Result" := CASE WHEN NOT actor_holds("@ActorPid", 103, 2) THEN 3
                      WHEN members_verdict("@FromGroupID", "@ActorPid") = 2 THEN 4
                      ELSE copy_verdict("@FromGroupID", "@ToGroupID", "@ActorPid") END;
    IF "@Result" = 0 THEN
        PERFORM "SP_GroupsPermissions_CopyTo"("@FromGroupID", "@ToGroupID");
    END IF;
END $$;

-- The protected group's id (0 in a database without one), for the windows
-- that treat it apart: they know it by its flag, never by its name.
CREATE FUNCTION "SP_Groups_GetProtected"(OUT "@GroupID" integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT coalesce(protected_group(), 0);
$$;
