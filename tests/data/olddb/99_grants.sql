-- The program's login may run the SP_ functions and nothing else.
DO $$
DECLARE f record;
BEGIN
  FOR f IN SELECT p.oid::regprocedure AS sig, p.proname
           FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
           WHERE n.nspname = 'tirvanta' AND p.prokind = 'f'
             AND p.proowner = 'tirvanta_owner'::regrole
  LOOP
    EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f.sig);
    IF f.proname LIKE 'SP\_%' THEN
      EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO tirvanta_app', f.sig);
    END IF;
  END LOOP;
END $$;

-- The one function of the Asterisk family named without the prefix.
GRANT EXECUTE ON FUNCTION "GetAsterisk_Last_CDR"() TO tirvanta_app;
