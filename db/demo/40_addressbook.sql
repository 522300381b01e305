-- Demo address book: public entries of an office's usual contacts (customers,
-- suppliers, services) and a few personal entries of the account
-- "Administrator". The service numbers (118, 110, 125, 137, 199) are among
-- the numbers the demo calls dial, so those calls carry a name. Not part of
-- the template; safe to load again: entries that are already there are kept.

INSERT INTO tirvanta.addressbook (pid, contacttype, firstname, lastname, companyname, email, businesstel, businesstel2,
                                  businessfax, mobilephone, hometel, businessaddress, description)
SELECT coalesce((SELECT p.pid FROM tirvanta.personnel p WHERE p.userid = 'Administrator'), 0), v.kind, v.first, v.last,
       v.company, v.email, v.tel, v.tel2, v.fax, v.mobile, v.home, v.address, v.note
FROM (VALUES
    (1, '', '', 'اطلاعات تلفن', '', '118', '', '', '', '', '', 'سامانه پرسش شماره تلفن'),
    (1, '', '', 'پلیس', '', '110', '', '', '', '', '', ''),
    (1, '', '', 'آتش‌نشانی', '', '125', '', '', '', '', '', ''),
    (1, '', '', 'سامانه شهرداری', '', '137', '', '', '', '', '', ''),
    (1, '', '', 'سامانه ۱۹۹', '', '199', '', '', '', '', '', ''),
    (1, 'علی', 'رضایی', 'بازرگانی آریا', 'rezaei@arya-trade.ir', '021-88541201', '021-88541202', '021-88541209', '09121234567', '', 'تهران، خیابان ولیعصر، پلاک ۱۲', 'مشتری عمده'),
    (1, 'مریم', 'احمدی', 'صنایع غذایی سپید', 'ahmadi@sepid-food.ir', '031-36281100', '', '031-36281101', '09131112233', '', 'اصفهان، خیابان چهارباغ', ''),
    (1, 'حسین', 'کریمی', 'پخش البرز', 'karimi@alborz-dist.ir', '026-32540000', '', '', '09351234500', '', 'کرج، بلوار جمهوری', 'تامین کننده'),
    (1, 'زهرا', 'موسوی', 'حسابرسی نوین', 'mousavi@novin-audit.ir', '021-22051234', '', '021-22051235', '09123456789', '', 'تهران، میدان ونک', ''),
    (1, 'رضا', 'حسینی', 'حمل و نقل پارس', 'hosseini@pars-haml.ir', '071-32334455', '071-32334456', '', '09171234567', '', 'شیراز، بلوار زند', ''),
    (1, 'فاطمه', 'نوری', 'کاغذ و مقوای شمال', 'noori@shomal-paper.ir', '011-33221100', '', '011-33221101', '09111234567', '', 'ساری، جاده قائمشهر', ''),
    (1, 'مهدی', 'جعفری', 'فناوری اطلاعات رایان', 'jafari@rayan-it.ir', '021-42001000', '', '', '09191234567', '', 'تهران، خیابان شریعتی', 'پشتیبانی شبکه'),
    (1, 'سارا', 'قاسمی', 'بیمه ایمن', 'ghasemi@imen-ins.ir', '021-81000000', '', '021-81000001', '09021234567', '', 'تهران، خیابان مطهری', ''),
    (1, 'امیر', 'صادقی', 'بانک تجارت شعبه مرکزی', '', '021-66700000', '', '', '', '', 'تهران، خیابان فردوسی', ''),
    (1, 'نرگس', 'محمدی', 'چاپ و تبلیغات نگار', 'mohammadi@negar-print.ir', '041-35550000', '', '', '09141234567', '', 'تبریز، خیابان امام', ''),
    (1, '', '', 'شرکت آب و فاضلاب', '', '1522', '', '', '', '', '', ''),
    (1, '', '', 'اورژانس', '', '115', '', '', '', '', '', ''),
    (0, 'بهرام', 'افشار', '', 'afshar@example.com', '', '', '', '09123330000', '021-22223333', '', 'دوست'),
    (0, 'لیلا', 'کامرانی', '', '', '', '', '', '09124440000', '', '', ''),
    (0, 'تعمیرگاه', 'ستاره', '', '', '021-44556677', '', '', '', '', 'تهران، ستارخان', 'تعمیر خودرو')
) v(kind, first, last, company, email, tel, tel2, fax, mobile, home, address, note)
WHERE NOT EXISTS (SELECT 1 FROM tirvanta.addressbook a
                  WHERE a.firstname = v.first AND a.lastname = v.last AND a.companyname = v.company);
