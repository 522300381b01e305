#include "StoredProc.h"

#include "CallCancel.h"

#include <libpq-fe.h>

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>

#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <iterator>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Errors

DbError::DbError(Kind kind, const QString &message, const QString &sqlState, const QString &constraint)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_sqlState(sqlState),
      m_constraint(constraint)
{
}

// ---------------------------------------------------------------------------
// Connection strings

namespace {

// A value that holds ";" (or starts with a quote) cannot stand bare: it is
// enclosed in double quotes, a double quote inside it doubled, as such
// connection strings quote. Every other value stands as it is.
QString quoteValue(const QString &value)
{
    if (!value.contains(u';') && !value.startsWith(u'"') && !value.startsWith(u'\''))
        return value;
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

ConnectionInfo ConnectionInfo::parse(const QString &connectionString)
{
    ConnectionInfo info;
    const QString &s = connectionString;
    const qsizetype n = s.size();
    auto itemEnd = [&](qsizetype from) {
        const qsizetype semicolon = s.indexOf(u';', from);
        return semicolon < 0 ? n : semicolon;
    };
    for (qsizetype at = 0; at < n;) {
        const qsizetype eq = s.indexOf(u'=', at);
        if (eq < 0 || eq > itemEnd(at)) { // an item without a value
            at = itemEnd(at) + 1;
            continue;
        }
        const QString key = s.mid(at, eq - at).trimmed().toLower();
        QString value;
        at = eq + 1;
        if (at < n && (s[at] == u'"' || s[at] == u'\'')) {
            // Quoted: up to the lone closing quote; a doubled one is the quote itself.
            const QChar quote = s[at++];
            for (; at < n; ++at) {
                if (s[at] != quote) {
                    value += s[at];
                } else if (at + 1 < n && s[at + 1] == quote) {
                    value += quote;
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
            at = itemEnd(at) + 1;
        } else {
            const qsizetype end = itemEnd(at);
            value = s.mid(at, end - at);
            at = end + 1;
        }
        if (key == u"password")
            info.password = value;
        else if (key == u"user id")
            info.userId = value;
        else if (key == u"initial catalog")
            info.database = value;
        else if (key == u"data source") {
            const int comma = value.lastIndexOf(u',');
            info.server = (comma < 0 ? value : value.left(comma)).trimmed();
            info.port = comma < 0 ? QString() : value.mid(comma + 1).trimmed();
        }
    }
    return info;
}

QString ConnectionInfo::build(const QString &password, const QString &userId, const QString &database,
                              const QString &server)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + quoteValue(password)
        + QStringLiteral(";Persist Security Info=True;User ID=") + quoteValue(userId)
        + QStringLiteral(";Initial Catalog=") + quoteValue(database) + QStringLiteral(";Data Source=") + quoteValue(server);
}

// ---------------------------------------------------------------------------
// Connection pool: the process keeps a few open connections per connection
// string, so "every command its own connection" does not cost a connect per call.

namespace {

QMutex appNameMutex;
QString appName; // empty until set: the workstation's own name

QString systemUserName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

struct PooledConnection
{
    PGconn *conn = nullptr;
    int timeout = -1; // statement_timeout last set on it, in seconds
};

// Set once the pool has been destroyed at exit: a worker that outlives it
// (one left to end on its own at close) connects and closes by itself.
std::atomic<bool> poolGone{false};

// The idle connections of the whole process, per connection string and
// application name. A worker thread that lives for one check finds the
// connection its predecessor left; a libpq connection may move between
// threads while nobody uses it, so the lock guards only the lists.
class ConnectionPool
{
public:
    ~ConnectionPool()
    {
        poolGone = true;
        clear();
    }
    void clear()
    {
        std::unordered_map<QString, std::vector<PooledConnection>> idle;
        {
            QMutexLocker lock(&m_mutex);
            idle.swap(m_idle);
        }
        for (auto &[key, list] : idle)
            for (auto &c : list)
                PQfinish(c.conn);
    }
    // The most recently used connection, preferring one whose time-out is
    // already `timeout`: the new-call check (a time-out of its own) and the
    // live refresh then keep a connection each instead of resetting one.
    bool take(const QString &key, int timeout, PooledConnection &out)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_idle.find(key);
        if (it == m_idle.end() || it->second.empty())
            return false;
        auto &list = it->second;
        auto chosen = std::find_if(list.rbegin(), list.rend(), [timeout](const PooledConnection &c) { return c.timeout == timeout; });
        const auto at = chosen == list.rend() ? list.end() - 1 : std::prev(chosen.base());
        out = *at;
        list.erase(at);
        return true;
    }
    void give(const QString &key, PooledConnection c)
    {
        if (PQstatus(c.conn) == CONNECTION_OK && PQtransactionStatus(c.conn) == PQTRANS_IDLE) {
            QMutexLocker lock(&m_mutex);
            auto &list = m_idle[key];
            if (list.size() < MaxIdle) {
                list.push_back(c);
                return;
            }
        }
        PQfinish(c.conn);
    }

private:
    // The interface thread, the two live timers' workers, a report or two.
    static constexpr size_t MaxIdle = 6;
    QMutex m_mutex;
    std::unordered_map<QString, std::vector<PooledConnection>> m_idle;
};

ConnectionPool &connectionPool()
{
    static ConnectionPool pool;
    return pool;
}

bool takePooled(const QString &key, int timeout, PooledConnection &out)
{
    return !poolGone && connectionPool().take(key, timeout, out);
}

void givePooled(const QString &key, PooledConnection c)
{
    if (poolGone)
        PQfinish(c.conn);
    else
        connectionPool().give(key, c);
}

QString cleanMessage(QString message, const ConnectionInfo &info)
{
    message = message.trimmed();
    if (!info.password.isEmpty())
        message.replace(info.password, QStringLiteral("***"));
    return message;
}

// The server's "now" is the workstation's: the program shows and compares
// server dates (today's counters, the date check at sign-in) beside its own.
QByteArray timeZoneName()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$"));
    if (!id.isEmpty() && plain.match(QString::fromLatin1(id)).hasMatch())
        return id;
    // A POSIX zone of the present offset: its sign runs the other way.
    const int east = QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc());
    const int minutes = std::abs(east) / 60;
    return QStringLiteral("<%1%2%3>%4%5:%6")
        .arg(east < 0 ? u'-' : u'+')
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'))
        .arg(east < 0 ? u'+' : u'-')
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'))
        .toLatin1();
}

QByteArray sessionOptions()
{
    // Writes must be possible and see committed rows; no time-out but the
    // command's own (set again before each command) ends a call or a cursor
    // read. The client encoding is a connection keyword of its own.
    return "-c default_transaction_read_only=off -c default_transaction_isolation=read\\ committed"
           " -c statement_timeout=30000 -c lock_timeout=0 -c idle_in_transaction_session_timeout=0"
           " -c idle_session_timeout=0"
           " -c TimeZone=" + timeZoneName() +
           " -c DateStyle=ISO,YMD -c IntervalStyle=postgres"
           " -c standard_conforming_strings=on -c search_path=tirvanta,pg_temp -c bytea_output=hex"
           " -c extra_float_digits=1";
}

PooledConnection connect(const ConnectionInfo &info, const QString &applicationName)
{
    // libpq takes C strings: a NUL would end a value early.
    for (const QString *v : {&info.server, &info.port, &info.database, &info.userId, &info.password, &applicationName})
        if (v->contains(QChar(0)))
            throw DbError(DbError::Kind::Parameter, QStringLiteral("connection setting holds a NUL character"));
    const QByteArray host = info.server.toUtf8(), port = info.port.toUtf8(), db = info.database.toUtf8(),
                     user = info.userId.toUtf8(), password = info.password.toUtf8(),
                     app = applicationName.toUtf8();
    std::vector<const char *> keys, values;
    auto add = [&](const char *k, const QByteArray &v) {
        if (!v.isEmpty()) {
            keys.push_back(k);
            values.push_back(v.constData());
        }
    };
    add("host", host);
    add("port", port);
    add("dbname", db);
    add("user", user);
    add("password", password);
    add("application_name", app);
    keys.push_back("connect_timeout");
    values.push_back("10");
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // Every session setting the program's behaviour rests on, so that none a
    // role or database gives itself (ALTER ROLE … SET, ALTER DATABASE … SET)
    // changes what every workstation runs, saves or reads. Options sent at
    // sign-in override both.
    const QByteArray options = sessionOptions();
    keys.push_back("options");
    values.push_back(options.constData());
    // A link that dies while a connection lies idle (a dropped VPN, a pulled
    // cable) is found within about 20 s instead of the system's two hours.
    keys.push_back("keepalives");
    values.push_back("1");
    keys.push_back("keepalives_idle");
    values.push_back("10");
    keys.push_back("keepalives_interval");
    values.push_back("5");
    keys.push_back("keepalives_count");
    values.push_back("2");
    keys.push_back("tcp_user_timeout");
    values.push_back("20000");
    // An empty field must never fall back to the environment's PG* defaults
    // or a password file: the stored connection string is the whole truth.
    keys.push_back("passfile");
    values.push_back("/dev/null");
    keys.push_back(nullptr);
    values.push_back(nullptr);

    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn)
        throw DbError(DbError::Kind::Connection, QStringLiteral("out of memory"));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = cleanMessage(QString::fromUtf8(PQerrorMessage(conn)), info);
        PQfinish(conn);
        throw DbError(DbError::Kind::Connection, message, QStringLiteral("08001"));
    }
    return {conn, -1};
}

// A pooled connection is trusted only while nothing has arrived on it since
// its last command: a server that ends a session (restart, termination,
// idle time-out) says so and closes the socket, which then reads as ready.
// Anything else unasked for is just as good a reason to start afresh.
bool idleAndOpen(PGconn *conn)
{
    if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE)
        return false;
    pollfd watch{PQsocket(conn), POLLIN, 0};
    return poll(&watch, 1, 0) == 0;
}

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// How long past a command's own time-out the program still waits for its
// answer: while the server can speak, its own time-out (statement_timeout,
// the same number of seconds) ends the command first and says so.
constexpr auto AnswerGrace = std::chrono::seconds(3);

// The whole answer to the request just sent, as PQexec gives it (the last
// result, or the first error); nullptr with `late` set when it has not all
// come by `deadline`. A link that breaks meanwhile gives libpq's error result.
PGresult *awaitAnswer(PGconn *conn, const Deadline &deadline, bool &late)
{
    PGresult *answer = nullptr;
    for (;;) {
        while (PQisBusy(conn) && PQsocket(conn) >= 0) {
            int wait = -1;
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
                if (left <= 0) {
                    PQclear(answer);
                    late = true;
                    return nullptr;
                }
                wait = int(std::min<long long>(left, INT_MAX));
            }
            pollfd watch{PQsocket(conn), POLLIN, 0};
            const int ready = poll(&watch, 1, wait);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready > 0 && !PQconsumeInput(conn))
                break; // the link broke: the next result says so
        }
        PGresult *next = PQgetResult(conn);
        if (!next)
            return answer;
        if (answer && PQresultStatus(answer) == PGRES_FATAL_ERROR) {
            PQclear(next);
        } else {
            PQclear(answer);
            answer = next;
        }
    }
}

bool isConnectionState(const QString &sqlState)
{
    return sqlState.startsWith(u"08") || sqlState == u"57P01" || sqlState == u"57P02" || sqlState == u"57P03";
}

QString quoteIdent(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray encodeValue(const ProcParam &p)
{
    const QVariant &v = p.value;
    switch (p.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Word:
        return QByteArray::number(v.toLongLong());
    case FieldType::Boolean:
        return v.toBool() ? "true" : "false";
    case FieldType::DateTime: {
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate).toLatin1();
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    }
    case FieldType::Currency:
        if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().toString().toLatin1();
        return v.toString().toLatin1();
    case FieldType::VarBytes:
        return v.toByteArray();
    case FieldType::WideString:
    case FieldType::String:
        return v.toString().toUtf8();
    }
    return {};
}

// Refuses a value that does not fit its declared type or size; nothing is cut.
void checkValue(const ProcParam &p)
{
    if (p.value.isNull() || p.dir == ParamDir::Out || p.dir == ParamDir::Return)
        return;
    auto refuse = [&](const char *why) {
        throw DbError(DbError::Kind::Parameter, QStringLiteral("parameter %1: %2").arg(p.name, QLatin1String(why)));
    };
    bool ok = true;
    switch (p.type) {
    case FieldType::Integer: {
        const qlonglong n = p.value.toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            refuse("not a 32-bit integer");
        break;
    }
    case FieldType::SmallInt: {
        const qlonglong n = p.value.toLongLong(&ok);
        if (!ok || n < INT16_MIN || n > INT16_MAX)
            refuse("not a 16-bit integer");
        break;
    }
    case FieldType::Word: {
        const qlonglong n = p.value.toLongLong(&ok);
        if (!ok || n < 0 || n > 65535)
            refuse("not a word (0..65535)");
        break;
    }
    case FieldType::Currency:
        if (p.value.metaType() != QMetaType::fromType<Currency>() && !Currency::parse(p.value.toString()))
            refuse("not a currency value");
        break;
    case FieldType::DateTime:
        if (!p.value.toDateTime().isValid() && !p.value.toDate().isValid())
            refuse("not a date-time");
        break;
    case FieldType::WideString:
    case FieldType::String: {
        const QString s = p.value.toString();
        if (p.size > 0 && s.size() > p.size)
            refuse("text longer than its declared size");
        // The server's texts end at a NUL: the rest would be dropped unseen.
        if (s.contains(QChar(0)))
            refuse("text holds a NUL character");
        break;
    }
    case FieldType::VarBytes:
    case FieldType::Boolean:
        break;
    }
}

QVariant decode(const char *raw, int length, Oid type)
{
    switch (type) {
    case 16: // bool
        return QVariant(raw[0] == 't');
    case 21: // int2
    case 23: // int4
        return QVariant(QByteArray::fromRawData(raw, length).toInt());
    case 20: // int8
        return QVariant(QByteArray::fromRawData(raw, length).toLongLong());
    case 26: // oid
        return QVariant(QByteArray::fromRawData(raw, length).toUInt());
    case 700:
    case 701:
        return QVariant(QByteArray::fromRawData(raw, length).toDouble());
    case 1700: { // numeric
        if (auto c = Currency::parse(QString::fromLatin1(raw, length)))
            return QVariant::fromValue(*c);
        return QVariant(QByteArray::fromRawData(raw, length).toDouble());
    }
    case 1082:
        return QVariant(QDate::fromString(QString::fromLatin1(raw, length), Qt::ISODate));
    case 1083:
        return QVariant(QTime::fromString(QString::fromLatin1(raw, length).left(12), Qt::ISODateWithMs));
    case 1114: { // timestamp: local wall-clock time, no zone
        const QString s = QString::fromLatin1(raw, length);
        QDateTime dt = QDateTime::fromString(s.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) // fractions shorter than three digits
            dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).addMSecs(
                qRound(s.mid(19).toDouble() * 1000));
        return QVariant(dt);
    }
    case 1184: // timestamptz
        return QVariant(QDateTime::fromString(QString::fromLatin1(raw, length), Qt::ISODateWithMs).toLocalTime());
    case 17: { // bytea, hex text form
        size_t n = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(raw), &n);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(n));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(raw, length));
    }
}

} // namespace

struct StoredProc::Result
{
    PGresult *res = nullptr;
    int rows = 0;
    int columns = 0;
    QVector<QString> names;
    ~Result() { PQclear(res); }
};

// ---------------------------------------------------------------------------

StoredProc::StoredProc(const QString &connectionString) : m_connectionString(connectionString) {}

StoredProc::~StoredProc() = default;

void StoredProc::setProcName(const QString &name)
{
    m_procName = name;
    // The stored form of a name may carry a ";0" / ";1" group number: PostgreSQL has none.
    const int semicolon = m_procName.indexOf(u';');
    if (semicolon >= 0)
        m_procName.truncate(semicolon);
}

ProcParam &StoredProc::addParam(const QString &name, FieldType type, ParamDir dir, int size, const QVariant &value)
{
    m_params.push_back(ProcParam{name, type, dir, size, value});
    return m_params.back();
}

ProcParam &StoredProc::param(const QString &name)
{
    for (auto &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw std::out_of_range("unknown parameter " + name.toStdString());
}

QVariant StoredProc::paramValue(const QString &name) const
{
    for (const auto &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    throw std::out_of_range("unknown parameter " + name.toStdString());
}

QString StoredProc::callText(bool scalar) const
{
    QStringList args;
    int n = 0;
    for (const auto &p : m_params)
        if (p.dir == ParamDir::In || p.dir == ParamDir::InOut)
            args << u'$' + QString::number(++n);
    const QString call = quoteIdent(m_procName) + u'(' + args.join(u", ") + u')';
    return scalar ? QStringLiteral("SELECT ") + call + QStringLiteral(" AS \"@RETURN_VALUE\"") : QStringLiteral("SELECT * FROM ") + call;
}

// ---------------------------------------------------------------------------

const QString CallCancel::Cancelled = QStringLiteral("57014");

namespace {
thread_local std::shared_ptr<CallCancel> t_cancel;
}

CallCancel::Scope::Scope(std::shared_ptr<CallCancel> cancel)
    : m_previous(std::exchange(t_cancel, std::move(cancel)))
{
}

CallCancel::Scope::~Scope()
{
    t_cancel = std::move(m_previous);
}

std::shared_ptr<CallCancel> CallCancel::current()
{
    return t_cancel;
}

void CallCancel::cancel()
{
    std::shared_ptr<pg_cancel> request;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        request = m_request;
    }
    if (!request)
        return;
    // A server behind a silent link holds the request as long as it holds
    // everything else: nobody waits for it.
    std::thread([request] {
        char reason[256];
        PQcancel(request.get(), reason, int(sizeof reason));
    }).detach();
}

bool CallCancel::cancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void CallCancel::attach(std::shared_ptr<pg_cancel> request)
{
    std::lock_guard lock(m_mutex);
    m_request = std::move(request);
}

void CallCancel::detach()
{
    std::lock_guard lock(m_mutex);
    m_request.reset();
}

void StoredProc::run(const QString &sql, bool keepResult)
{
    m_lastError.reset();
    try {
        runOnce(sql, keepResult);
    } catch (const DbError &e) {
        m_lastError = e;
        throw;
    }
}

bool StoredProc::tryOpen()
{
    try {
        open();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void StoredProc::runOnce(const QString &sql, bool keepResult)
{
    close();
    for (const auto &p : m_params)
        checkValue(p);

    std::vector<QByteArray> buffers;
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
    for (const auto &p : m_params) {
        if (p.dir != ParamDir::In && p.dir != ParamDir::InOut)
            continue;
        buffers.push_back(p.value.isNull() ? QByteArray() : encodeValue(p));
        const bool binary = p.type == FieldType::VarBytes;
        types.push_back(binary ? 17 : 0);
        formats.push_back(binary ? 1 : 0);
        lengths.push_back(int(buffers.back().size()));
    }
    for (size_t i = 0, k = 0; i < size_t(m_params.size()); ++i) {
        const auto &p = m_params[qsizetype(i)];
        if (p.dir != ParamDir::In && p.dir != ParamDir::InOut)
            continue;
        values.push_back(p.value.isNull() ? nullptr : buffers[k].constData());
        ++k;
    }

    const ConnectionInfo info = ConnectionInfo::parse(m_connectionString);
    const QString app = applicationName();
    const QString key = m_connectionString + u'\x1f' + app;
    const QByteArray statement = sql.toUtf8();

    // A request goes out once. Only a connection found broken before the
    // request left is replaced and the request sent on a fresh one; once it has
    // been sent, a lost reply is reported as it is: the server may well have
    // done the work, and sending it again would do it twice.
    for (bool retried = false;;) {
        PooledConnection pc;
        bool reused = takePooled(key, m_timeout, pc);
        if (reused && !idleAndOpen(pc.conn)) {
            PQfinish(pc.conn);
            reused = false;
        }
        if (!reused)
            pc = connect(info, app);

        // Cancellable from another thread for as long as this connection
        // carries the command; a cancel that came first sends nothing.
        const std::shared_ptr<CallCancel> cancel = CallCancel::current();
        struct Detach
        {
            CallCancel *cancel;
            ~Detach()
            {
                if (cancel)
                    cancel->detach();
            }
        } detach{cancel.get()};
        if (cancel) {
            cancel->attach(std::shared_ptr<pg_cancel>(PQgetCancel(pc.conn), PQfreeCancel));
            if (cancel->cancelled()) {
                givePooled(key, pc);
                throw DbError(DbError::Kind::Database, QStringLiteral("canceled by the user"), CallCancel::Cancelled);
            }
        }

        // Every answer must come within the command's time-out: a link that
        // stays up but carries nothing back (a relay that stalls, a half-dead
        // VPN) would otherwise hold the caller for as long as TCP does. The
        // connection is then dropped (the server has ended the work by its own
        // time-out already, or cannot be told) and the call reported as a
        // broken connection: it may well have been done, so it is not resent.
        const Deadline deadline = m_timeout > 0
            ? Deadline(std::chrono::steady_clock::now() + std::chrono::seconds(m_timeout) + AnswerGrace)
            : Deadline();
        auto exchange = [&](bool sent) {
            if (!sent)
                return PQmakeEmptyPGresult(pc.conn, PGRES_FATAL_ERROR);
            bool late = false;
            PGresult *answer = awaitAnswer(pc.conn, deadline, late);
            if (late) {
                PQfinish(pc.conn);
                throw DbError(DbError::Kind::Connection,
                              QStringLiteral("the server did not answer within %1 s").arg(m_timeout));
            }
            return answer ? answer : PQmakeEmptyPGresult(pc.conn, PGRES_FATAL_ERROR);
        };
        auto exec = [&](const char *text) { return exchange(PQsendQuery(pc.conn, text)); };

        // A cursor result lives only inside its transaction.
        const bool cursor = keepResult && m_cursorResult;
        QByteArray prelude;
        if (pc.timeout != m_timeout)
            prelude = "SET statement_timeout = " + QByteArray::number(qint64(m_timeout) * 1000) + ';';
        if (cursor)
            prelude += "BEGIN";
        if (!prelude.isEmpty()) {
            PGresult *r = exec(prelude.constData());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) {
                const bool broken = PQstatus(pc.conn) != CONNECTION_OK;
                const QString message = cleanMessage(QString::fromUtf8(PQerrorMessage(pc.conn)), info);
                PQfinish(pc.conn);
                if (broken && reused && !retried) { // the request itself has not left yet
                    retried = true;
                    continue;
                }
                throw DbError(broken ? DbError::Kind::Connection : DbError::Kind::Database, message);
            }
            pc.timeout = m_timeout;
        }

        PGresult *res = exchange(PQsendQueryParams(pc.conn, statement.constData(), int(values.size()), types.data(),
                                                   values.data(), lengths.data(), formats.data(), 0));
        ExecStatusType status = PQresultStatus(res);
        if (cursor) {
            if (status == PGRES_TUPLES_OK && PQntuples(res) == 1 && PQnfields(res) == 1 && !PQgetisnull(res, 0, 0)) {
                const QByteArray fetch = "FETCH ALL FROM " + quoteIdent(QString::fromUtf8(PQgetvalue(res, 0, 0))).toUtf8();
                PQclear(res);
                res = exec(fetch.constData());
                status = PQresultStatus(res);
            }
            // Ended before the result is judged: a late COMMIT must not leak it.
            PGresult *end = nullptr;
            try {
                end = exec(status == PGRES_TUPLES_OK ? "COMMIT" : "ROLLBACK");
            } catch (const DbError &) {
                PQclear(res);
                throw;
            }
            PQclear(end);
        }
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const QString sqlState = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
            const QString constraint = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME));
            QString message = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
            if (message.isEmpty())
                message = QString::fromUtf8(PQerrorMessage(pc.conn));
            message = cleanMessage(message, info);
            PQclear(res);
            const bool broken = PQstatus(pc.conn) != CONNECTION_OK;
            if (broken)
                PQfinish(pc.conn);
            else
                givePooled(key, pc);
            throw DbError(broken || isConnectionState(sqlState) ? DbError::Kind::Connection : DbError::Kind::Database,
                          message, sqlState, constraint);
        }
        givePooled(key, pc);

        m_result = std::make_unique<Result>();
        m_result->res = res;
        m_result->rows = PQntuples(res);
        m_result->columns = PQnfields(res);
        m_result->names.reserve(m_result->columns);
        for (int c = 0; c < m_result->columns; ++c)
            m_result->names.push_back(QString::fromUtf8(PQfname(res, c)));
        m_row = 0;

        // Outputs come back as the columns of the first row, named as declared.
        for (auto &p : m_params) {
            if (p.dir == ParamDir::In)
                continue;
            const int column = fieldIndex(p.name);
            if (column >= 0)
                p.value = m_result->rows > 0 ? value(0, column) : QVariant();
        }
        if (!keepResult)
            close();
        return;
    }
}

void StoredProc::execProc()
{
    run(callText(false), false);
}

QVariant StoredProc::execScalar()
{
    bool declared = false;
    for (const auto &p : m_params)
        declared = declared || p.dir == ParamDir::Return;
    if (!declared)
        m_params.prepend(ProcParam{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, ParamDir::Return, 0, {}});
    run(callText(true), false);
    for (const auto &p : m_params)
        if (p.dir == ParamDir::Return)
            return p.value;
    return {};
}

void StoredProc::open()
{
    run(callText(false), true);
}

void StoredProc::close()
{
    m_result.reset();
    m_row = 0;
}

bool StoredProc::isOpen() const { return m_result != nullptr; }
bool StoredProc::eof() const { return !m_result || m_row >= m_result->rows; }
void StoredProc::next() { ++m_row; }
void StoredProc::first() { m_row = 0; }
int StoredProc::recordCount() const { return m_result ? m_result->rows : 0; }
int StoredProc::fieldCount() const { return m_result ? m_result->columns : 0; }

QString StoredProc::fieldName(int column) const
{
    return m_result && column >= 0 && column < m_result->columns ? m_result->names[column] : QString();
}

int StoredProc::fieldIndex(const QString &name) const
{
    if (!m_result)
        return -1;
    for (int c = 0; c < m_result->columns; ++c)
        if (m_result->names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool StoredProc::isNull(int row, int column) const
{
    return !m_result || row < 0 || row >= m_result->rows || column < 0 || column >= m_result->columns
        || PQgetisnull(m_result->res, row, column);
}

QVariant StoredProc::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return decode(PQgetvalue(m_result->res, row, column), PQgetlength(m_result->res, row, column),
                  PQftype(m_result->res, column));
}

QVariant StoredProc::value(const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw std::out_of_range("unknown column " + name.toStdString());
    return value(m_row, column);
}

QString StoredProc::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result->res, row, column), PQgetlength(m_result->res, row, column));
}

QByteArrayView StoredProc::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QByteArrayView(PQgetvalue(m_result->res, row, column), PQgetlength(m_result->res, row, column));
}

QString StoredProc::text(const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw std::out_of_range("unknown column " + name.toStdString());
    return text(m_row, column);
}

void StoredProc::setApplicationName(const QString &name)
{
    QMutexLocker lock(&appNameMutex);
    appName = name;
}

QString StoredProc::applicationName()
{
    QMutexLocker lock(&appNameMutex);
    if (appName.isEmpty())
        appName = workstationName(QSysInfo::machineHostName(), systemUserName());
    return appName;
}

QString StoredProc::workstationName(const QString &machine, const QString &user)
{
    // The server keeps at most 63 bytes of printable ASCII and turns anything
    // else into "?": two Persian user names would become one workstation.
    // A name that does not survive that keeps a readable head and gains a
    // digest of the whole, which keeps it apart from every other.
    constexpr int limit = 63, digestChars = 16;
    const QString whole = user + u'@' + machine;
    bool plain = whole.size() <= limit;
    QString head;
    for (QChar c : whole) {
        const bool printable = c.unicode() >= 0x20 && c.unicode() <= 0x7e;
        plain = plain && printable;
        head += printable ? c : u'?';
    }
    if (plain)
        return whole;
    const QByteArray digest = QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha256).toHex();
    return head.left(limit - digestChars - 1) + u'#' + QString::fromLatin1(digest.left(digestChars));
}

void StoredProc::releaseIdleConnections()
{
    if (!poolGone)
        connectionPool().clear();
}
