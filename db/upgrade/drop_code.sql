-- Drops every trigger, view and function of the schema but the functions
-- the tables use (table_functions.sql), before they are made anew from a
-- fresh database. A drop that would take anything of the tables with it
-- (a column, an index, a constraint, a default) undoes the whole upgrade
-- of the code: that function belongs in table_functions or needs a step.
DO $$
DECLARE
    before text;
    r      record;
BEGIN
    CREATE TEMP VIEW table_shape AS
    SELECT string_agg(x, E'\n' ORDER BY x) AS shape FROM (
        SELECT format('%s.%s %s %s %s', c.relname, a.attname, format_type(a.atttypid, a.atttypmod),
                      a.attnotnull, pg_get_expr(ad.adbin, ad.adrelid))
        FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
        LEFT JOIN pg_attrdef ad ON ad.adrelid = c.oid AND ad.adnum = a.attnum
        WHERE c.relnamespace = 'tirvanta'::regnamespace AND c.relkind IN ('r', 'p')
        UNION ALL
        SELECT pg_get_indexdef(i.indexrelid) FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid
        WHERE c.relnamespace = 'tirvanta'::regnamespace
        UNION ALL
        SELECT format('%s %s', conname, pg_get_constraintdef(oid)) FROM pg_constraint
        WHERE connamespace = 'tirvanta'::regnamespace) t(x);
    SELECT shape INTO before FROM table_shape;

    FOR r IN SELECT t.tgname, t.tgrelid::regclass AS tbl FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
             WHERE c.relnamespace = 'tirvanta'::regnamespace AND NOT t.tgisinternal LOOP
        EXECUTE format('DROP TRIGGER %I ON %s', r.tgname, r.tbl);
    END LOOP;
    FOR r IN SELECT c.oid::regclass AS v FROM pg_class c
             WHERE c.relnamespace = 'tirvanta'::regnamespace AND c.relkind = 'v' LOOP
        EXECUTE format('DROP VIEW IF EXISTS %s CASCADE', r.v);
    END LOOP;
    FOR r IN SELECT p.oid::regprocedure AS sig FROM pg_proc p
             WHERE p.pronamespace = 'tirvanta'::regnamespace
               AND p.oid NOT IN (SELECT oid FROM table_functions) LOOP
        -- Gone already when it went with another one.
        IF to_regprocedure(r.sig::text) IS NOT NULL THEN
            EXECUTE format('DROP FUNCTION %s CASCADE', r.sig);
        END IF;
    END LOOP;

    IF (SELECT shape FROM table_shape) IS DISTINCT FROM before THEN
        RAISE EXCEPTION 'dropping the functions would change a table'
            USING HINT = 'A function a table uses is missing from db/upgrade/table_functions.sql, or a step is missing.';
    END IF;
    DROP VIEW table_shape;
END $$;
