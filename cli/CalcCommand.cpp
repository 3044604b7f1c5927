/*
 * Runs the calc command. The command table parses the options and arguments; --dv values become
 * extra-condition variables and NAME=VALUE pairs become plain variables. The formula calculator
 * then evaluates the formula and prints its answer, looking values up in a read-only database when
 * --db is given. Usage mistakes are reported through cli::usageError before anything is evaluated,
 * and database errors through cli::failure. An answer that is not a number is still printed before
 * the command returns 1.
 */
#include "CalcCommand.h"

#include "CliArguments.h"
#include "CliSession.h"

#include "calc/Composition.h"
#include "calc/TextCalc.h"
#include "platform/Connection.h"
#include "platform/NumberFormat.h"
#include "products/DbLookupTables.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace vorlan {

namespace {
// Help text shown under the usage lines; CommandLine wraps it at 79 columns.
const char kCalcDescription[]
    = "Evaluates FORMULA with the formula calculator and prints the result text.\n"
      "NAME=VALUE arguments are plain variables, in the order given, values used as given.\n"
      "Put -- before a formula that begins with a minus.\n"
      "\n"
      "Exit status: 0 the answer is a number, 1 it is none (\"Ошибка!\") or the database\n"
      "failed, 2 usage error.";

int usageError(const QString &text)
{
    return cli::usageError("calc", text);
}

int failure(const QString &text)
{
    return cli::failure("calc", text);
}

// 'NAME=FORMULA;SIGN;IDTAB', SIGN and IDTAB optional.
std::optional<TVarDV> parseVarDV(const QString &definition, QString *error)
{
    // eq <= 0 rejects both a missing '=' and an empty name.
    const qsizetype eq = definition.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        *error = QStringLiteral("--dv '%1': expected NAME=FORMULA;SIGN;IDTAB").arg(definition);
        return std::nullopt;
    }
    // Everything after the first '=' is split on ';', so 'S=a*2;<=;5' gives a*2, <= and 5; a
    // formula that itself holds ';' is split as well.
    const QStringList parts = definition.mid(eq + 1).split(QLatin1Char(';'));
    if (parts.size() > 3) {
        *error = QStringLiteral("--dv '%1': too many ';'").arg(definition);
        return std::nullopt;
    }
    TVarDV var;
    var.Name = definition.left(eq);
    var.Formula = parts.at(0);
    if (parts.size() > 1) {
        // An empty SIGN is allowed, as in 'S=a;;5'.
        static const QStringList signs = {"", "<", ">", "=", "<=", ">="};
        if (!signs.contains(parts.at(1))) {
            *error = QStringLiteral("--dv '%1': SIGN must be <, >, =, <=, >= or empty")
                         .arg(definition);
            return std::nullopt;
        }
        var.Usl = parts.at(1);
    }
    // An empty or absent IDTAB leaves IdTab at its default.
    if (parts.size() > 2 && !parts.at(2).isEmpty()) {
        bool ok = false;
        var.IdTab = parts.at(2).toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("--dv '%1': IDTAB must be an integer").arg(definition);
            return std::nullopt;
        }
    }
    return var;
}
} // namespace

int runCalcCommand(const QStringList &args)
{
    // The None mode makes a dashed word that is not an option an unknown option, so it is never
    // taken as the formula; that is why the message suggests --. The final true allows options
    // only before the formula, so every later word, dashed or not, is an argument.
    static const cli::CommandTable table{
        "calc",
        QStringLiteral("vorlan calc [OPTIONS] [--] FORMULA [NAME=VALUE]..."),
        QString::fromUtf8(kCalcDescription),
        {{"decimal-separator", "SEP",
          "use SEP ('.' or ',') as the workstation's separator (default: the locale's)"},
         {"db", "D",
          "read lookup tables from database D (SQLite file or postgresql:// URL); without it "
          "no lookup finds a row"},
         {"dv", "NAME=FORMULA;SIGN;IDTAB",
          "add an extra-condition variable; SIGN is <, >, =, <=, >= or empty, IDTAB the lookup "
          "table (0 or absent: none)"}},
        {{"FORMULA", "the formula"}, {"NAME=VALUE", "a plain variable"}},
        [](const QString &arg) {
            return QStringLiteral("unknown option '%1' (put -- before a formula that begins "
                                  "with a minus)")
                .arg(arg);
        },
        cli::DashedPositionals::None,
        true,
    };
    const cli::CommandLine line(table, args);
    // Set after --help or a usage error; in either case the command has nothing more to do.
    if (const auto done = line.finished())
        return *done;
    QString separator;
    if (line.isSet(QStringLiteral("decimal-separator"))) {
        separator = line.value(QStringLiteral("decimal-separator"));
        if (separator != QLatin1String(".") && separator != QLatin1String(","))
            return usageError(QStringLiteral("--decimal-separator must be '.' or ','"));
    }
    // Empty without --db; if the option is repeated, the last value wins.
    const QString database = line.value(QStringLiteral("db"));
    TVarArrayDV varsDV;
    for (const QString &value : line.values(QStringLiteral("dv"))) {
        QString error;
        const std::optional<TVarDV> var = parseVarDV(value, &error);
        if (!var)
            return usageError(error);
        varsDV.append(*var);
    }
    const QStringList &rest = line.positional();
    if (rest.isEmpty())
        return usageError(QStringLiteral("no formula given"));
    const QString formula = rest.first();
    TVarArray vars;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const QString &arg = rest.at(i);
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // The split is at the first '=', so 'k=a=b' gives name k and value 'a=b'; an empty value
        // is kept.
        if (eq <= 0)
            return usageError(QStringLiteral("expected NAME=VALUE, not '%1'").arg(arg));
        vars.append({arg.left(eq), arg.mid(eq + 1)});
    }

    // The separator is forced only after every usage check has passed, so a usage error leaves it
    // unchanged.
    if (!separator.isEmpty())
        NumberFormat::forceDecimalSeparator(separator.at(0));
    try {
        std::unique_ptr<Connection> connection;
        std::unique_ptr<DbLookupTables> tables;
        // The database is opened shared and read-only and must already exist; its module tables
        // are checked before any lookup table is built on it.
        if (!database.isEmpty()) {
            Connection::OpenOptions options;
            options.target = database;
            options.requested = ShareMode::Shared;
            options.mustExist = true;
            options.access = DbAccess::ReadOnly;
            connection = Connection::open(options);
            cli::requireCurrentModuleTables(*connection);
            tables = std::make_unique<DbLookupTables>(*connection);
        }
        // Without --db the calculator is given a null table pointer.
        TTextCalc calc(tables.get());
        calc.SetFormula(formula);
        calc.SetVars(vars);
        calc.SetVarsDV(varsDV);
        const QString answer = calc.Calculate();
        // The answer is written as raw UTF-8 bytes, followed by one newline.
        const QByteArray result = answer.toUtf8() + '\n';
        std::fwrite(result.constData(), 1, std::size_t(result.size()), stdout);
        // The answer is printed as the calculator gives it; one that is no number ("Ошибка!")
        // is a failure.
        double value = 0;
        if (!AnswerNumber(answer, &value))
            return 1;
    } catch (const DbError &e) {
        return failure(e.message());
    }
    return 0;
}

} // namespace vorlan
