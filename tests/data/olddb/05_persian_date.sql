-- Persian dates on the server, by the program's own four-year rule (the same
-- arithmetic as the program's calendar, step for step, so that both agree on
-- every day, including their shared quirks around 1900 and 2100):
--   * the Persian year y begins on 20 March of the Gregorian year y + 621 when
--     that year is divisible by 4, else on 21 March (no century rule);
--   * months 1-6 have 31 days, 7-11 have 30, month 12 has 30 when y + 1 is
--     divisible by 4, else 29.
-- Texts are "yyyy/mm/dd" ("1403/01/01"); readers take the year from characters
-- 1-4, the month from 6-7 and the day from 9-10.
--
-- Helpers for the SP_ functions (which run as the owner): they are not granted
-- to the program's login. None sets search_path, so they stay cheap to call per
-- row; they touch nothing but their arguments.

-- The Persian text of a calendar day.
CREATE FUNCTION persian_date(d date) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    gy  integer := date_part('year', d);
    gm  integer := date_part('month', d);
    gd  integer := date_part('day', d);
    y   integer;
    s   integer;
    m   integer;
    pd  integer;
BEGIN
    y := CASE WHEN gm > 3 OR (gm = 3 AND gd >= 20) THEN gy - 621 ELSE gy - 622 END;
    -- Day of the year with February always 28 days.
    s := (ARRAY[0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334])[gm] + gd;
    IF gy % 4 = 0 AND gm >= 3 THEN
        s := s + 1;
    ELSIF (gy - 1) % 4 = 0 AND s <= 79 THEN
        s := s + 1;
    END IF;

    IF s <= 20 THEN
        m := 10; pd := s + 10;
    ELSIF s <= 50 THEN
        m := 11; pd := s - 20;
    ELSIF s <= 79 THEN
        m := 12; pd := s - 50;
        IF s = 79 AND ((gy - 2) % 4 = 0 OR gy % 4 = 3) THEN
            y := y - 1;
        END IF;
    ELSIF s <= 110 THEN
        -- After a Gregorian leap year 20 and 21 March both count 80.
        IF (gy - 1) % 4 = 0 AND gm = 3 AND gd = 21 THEN
            m := 1; pd := 1;
        ELSIF (gy - 1) % 4 = 0 AND s = 80 THEN
            m := 12; pd := 30; y := y - 1;
        ELSE
            m := 1; pd := s - 79;
        END IF;
    ELSIF s <= 265 THEN
        m := (s - 80) / 31 + 1; pd := s - 79 - 31 * (m - 1);
    ELSIF s <= 355 THEN
        m := (s - 266) / 30 + 7; pd := s - 265 - 30 * (m - 7);
    ELSE
        m := 10; pd := s - 355;
    END IF;
    RETURN y::text || '/' || lpad(m::text, 2, '0') || '/' || lpad(pd::text, 2, '0');
END $$;

-- The Persian text of the calendar day of a moment (the time is ignored).
CREATE FUNCTION persian_date(t timestamp) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT tirvanta.persian_date(t::date)
$$;

-- Days of a Persian month: 31 below month 7, 30 for 7 to 11, and for month 12
-- 30 when the next year is divisible by 4, else 29.
CREATE FUNCTION persian_month_days(year integer, month integer) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN month < 7 THEN 31 WHEN month < 12 THEN 30
                WHEN (year + 1) % 4 = 0 THEN 30 ELSE 29 END
$$;

-- The calendar day of a Persian year, month and day. No range check: month 13
-- or day 31 of a shorter month count on into the following days, as the
-- program's reading does.
CREATE FUNCTION persian_to_date(year integer, month integer, day integer) RETURNS date
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT make_date(year + 621, 3, CASE WHEN (year + 621) % 4 = 0 THEN 19 ELSE 20 END)
           + CASE WHEN month < 7 THEN day + 31 * (month - 1) ELSE day + 30 * (month - 7) + 186 END
$$;

-- The calendar day of a Persian date text, read by position like the program
-- does (characters 5 and 8 are not examined, characters after the tenth are
-- ignored). An empty text gives NULL (no date). A text shorter than ten
-- characters, or a year, month or day part that is not a number (optional
-- leading blanks and sign, then digits), raises invalid_datetime_format
-- (22007): the server has no "current moment" to fall back on here.
CREATE FUNCTION persian_to_date(t text) RETURNS date
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    yp text := substr(t, 1, 4);
    mp text := substr(t, 6, 2);
    dp text := substr(t, 9, 2);
BEGIN
    IF t = '' THEN
        RETURN NULL;
    END IF;
    IF char_length(t) < 10 OR yp !~ '^ *[+-]?[0-9]+$' OR mp !~ '^ *[+-]?[0-9]+$' OR dp !~ '^ *[+-]?[0-9]+$' THEN
        RAISE EXCEPTION 'not a Persian date: "%"', t USING ERRCODE = 'invalid_datetime_format';
    END IF;
    RETURN tirvanta.persian_to_date(trim(yp)::integer, trim(mp)::integer, trim(dp)::integer);
END $$;
