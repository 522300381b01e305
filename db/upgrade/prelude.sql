-- Loaded before every step, in the step's session: helpers a step may call.
-- They live in pg_temp, so they leave nothing in the database.

-- Refuses the step when QUERY returns rows: each row names one that the
-- administrator must change first (rename, usually), and the message lists
-- them all, so that one run says everything that blocks the step.
CREATE FUNCTION pg_temp.refuse_rows(reason text, query text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    found text;
BEGIN
    EXECUTE format('SELECT string_agg(r::text, E''\n'') FROM (%s) r', query) INTO found;
    IF found IS NOT NULL THEN
        RAISE EXCEPTION '%', reason
            USING DETAIL = found,
                  HINT = 'Change these rows (the program''s windows or SQL) and run scripts/db upgrade again.';
    END IF;
END $$;
