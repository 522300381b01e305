-- The one row of system parameters: the office, the password policy, the
-- exchange connection, and the office logo. "@AppVersion" is kept in the
-- program's protected text form (written by the set-up, never by a window).
-- "@CurDate" and "@CurTime" are the server's own date (Persian, by the
-- program's rule) and time of day.

CREATE TABLE sysparams (
    officecode            integer PRIMARY KEY,
    officename            varchar(160),
    eofficename           varchar(160),
    officeaddress         varchar(200),
    officetel             varchar(30),
    officefax             varchar(30),
    appversion            varchar(32),
    passwordcomplex       boolean,
    passwordlenght        smallint,
    passwordhistory       smallint,
    passwordage           smallint,
    centralphonemodel     integer,
    porttype              integer CHECK (porttype BETWEEN 0 AND 65535),
    centralphoneipaddress varchar(20),
    centralphoneportno    integer,
    centralphoneuserid    varchar(30),
    centralphonepass      varchar(50),
    internalnolength      smallint,
    removechar            varchar(10),
    asterisksrv           boolean,
    officelogo            bytea
);

-- A new database: the product's names, no contact data yet, a password
-- policy of six characters with digits, letters and punctuation, the last
-- three passwords barred from reuse, and no exchange chosen.
INSERT INTO sysparams (officecode, officename, eofficename, officeaddress, officetel, officefax,
                       appversion, passwordcomplex, passwordlenght, passwordhistory, passwordage,
                       centralphonemodel, porttype, centralphoneipaddress, centralphoneportno,
                       centralphoneuserid, centralphonepass, internalnolength, removechar, asterisksrv)
VALUES (1, 'نرم افزار گزارشگیری و کنترل تماس تلفن های سانترال ولمورا', 'VELMORA Tirvanta System',
        '', '', '', :'app_version', true, 6, 3, 0,
        0, 0, '', 0, '', '', 3, '', false);

CREATE FUNCTION "SP_SysParam_Get"("@OfficeCode" integer,
    OUT "@OfficeName" text, OUT "@EOfficeName" text, OUT "@OfficeAddress" text,
    OUT "@OfficeTel" text, OUT "@OfficeFax" text, OUT "@AppVersion" text,
    OUT "@PasswordComplex" boolean, OUT "@PasswordLenght" smallint, OUT "@PasswordHistory" smallint,
    OUT "@PasswordAge" smallint, OUT "@CentralPhoneModel" integer, OUT "@PortType" integer,
    OUT "@CentralPhoneIPAddress" text, OUT "@CentralPhonePortNo" integer,
    OUT "@CentralPhoneUserID" text, OUT "@CentralPhonePass" text,
    OUT "@InternalNoLength" smallint, OUT "@RemoveChar" text, OUT "@AsteriskSrv" boolean,
    OUT "@CurDate" text, OUT "@CurTime" text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT s.officename, s.eofficename, s.officeaddress, s.officetel, s.officefax, s.appversion,
           s.passwordcomplex, s.passwordlenght, s.passwordhistory, s.passwordage,
           s.centralphonemodel, s.porttype, s.centralphoneipaddress, s.centralphoneportno,
           s.centralphoneuserid, s.centralphonepass, s.internalnolength, s.removechar, s.asterisksrv,
           persian_date(current_date), to_char(localtime, 'HH24:MI:SS')
    FROM (SELECT 1) one LEFT JOIN sysparams s ON s.officecode = "@OfficeCode";
$$;

-- Everything but the version, the logo and the server's clock; an unknown
-- office code is an error.
CREATE FUNCTION "SP_SysParam_Update"("@OfficeCode" integer,
    "@OfficeName" text, "@EOfficeName" text, "@OfficeAddress" text, "@OfficeTel" text,
    "@OfficeFax" text, "@PasswordComplex" boolean, "@PasswordLenght" smallint,
    "@PasswordHistory" smallint, "@PasswordAge" smallint, "@CentralPhoneModel" integer,
    "@PortType" integer, "@CentralPhoneIPAddress" text, "@CentralPhonePortNo" integer,
    "@CentralPhoneUserID" text, "@CentralPhonePass" text, "@InternalNoLength" smallint,
    "@RemoveChar" text, "@AsteriskSrv" boolean)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    UPDATE sysparams
       SET officename = "@OfficeName", eofficename = "@EOfficeName", officeaddress = "@OfficeAddress",
           officetel = "@OfficeTel", officefax = "@OfficeFax", passwordcomplex = "@PasswordComplex",
           passwordlenght = "@PasswordLenght", passwordhistory = "@PasswordHistory",
           passwordage = "@PasswordAge", centralphonemodel = "@CentralPhoneModel",
           porttype = "@PortType", centralphoneipaddress = "@CentralPhoneIPAddress",
           centralphoneportno = "@CentralPhonePortNo", centralphoneuserid = "@CentralPhoneUserID",
           centralphonepass = "@CentralPhonePass", internalnolength = "@InternalNoLength",
           removechar = "@RemoveChar", asterisksrv = "@AsteriskSrv"
     WHERE officecode = "@OfficeCode";
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such office' USING ERRCODE = 'P0002';
    END IF;
END $$;

CREATE FUNCTION "SP_SysParam_GetLogo"("@OfficeCode" integer)
RETURNS TABLE ("OfficeLogo" bytea)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
    SELECT officelogo FROM sysparams WHERE officecode = "@OfficeCode";
$$;

CREATE FUNCTION "SP_SysParam_SetLogo"("@OfficeCode" integer, "@OfficeLogo" bytea)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = tirvanta, pg_temp AS $$
BEGIN
    UPDATE sysparams SET officelogo = "@OfficeLogo" WHERE officecode = "@OfficeCode";
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no such office' USING ERRCODE = 'P0002';
    END IF;
END $$;
