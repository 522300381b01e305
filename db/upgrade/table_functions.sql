-- The functions that tables use, directly or through each other: a
-- generated column, a default, an index expression or predicate, a check,
-- a domain. They are part of the tables: the upgrade leaves them as the
-- steps made them, and changing one is a step. Every other function of the
-- schema is code, made anew from db/ by every upgrade.
CREATE TEMP VIEW table_functions AS
WITH RECURSIVE used(oid) AS (
    SELECT d.refobjid
    FROM pg_depend d
    JOIN pg_proc p ON p.oid = d.refobjid AND d.refclassid = 'pg_proc'::regclass
    WHERE p.pronamespace = 'tirvanta'::regnamespace
      AND (d.classid IN ('pg_attrdef'::regclass, 'pg_constraint'::regclass, 'pg_type'::regclass)
           OR (d.classid = 'pg_class'::regclass
               AND (SELECT c.relkind FROM pg_class c WHERE c.oid = d.objid) IN ('r', 'p', 'i', 'I', 'm')))
    UNION
    SELECT d.refobjid
    FROM used u
    JOIN pg_depend d ON d.classid = 'pg_proc'::regclass AND d.objid = u.oid AND d.refclassid = 'pg_proc'::regclass
)
-- tag: each name pg_dump gives the function in its table of contents (by
-- its argument types; its grants by its arguments' names and types).
SELECT p.oid, t.tag
FROM used u JOIN pg_proc p ON p.oid = u.oid
CROSS JOIN LATERAL (VALUES (p.proname || '(' || oidvectortypes(p.proargtypes) || ')'),
                           (replace(p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')', '"', ''))) t(tag);
