#include "CalcCommand.h"
#include "CliOutput.h"

#include "OrderCommand.h"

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
const char kCalcUsage[]
    = "Usage: vorlan calc [OPTIONS] [--] FORMULA [NAME=VALUE]...\n"
      "Evaluates FORMULA with the formula calculator and prints the result text.\n"
      "NAME=VALUE arguments are plain variables, in the order given, values used as given.\n"
      "\n"
      "Options:\n"
      "  --decimal-separator SEP  use SEP ('.' or ',') as the workstation's separator\n"
      "                           (default: the locale's)\n"
      "  --db D                   read lookup tables from database D (SQLite file or\n"
      "                           postgresql:// URL); without it no lookup finds a row\n"
      "  --dv 'NAME=FORMULA;SIGN;IDTAB'\n"
      "                           add an extra-condition variable; SIGN is <, >, =, <=, >=\n"
      "                           or empty, IDTAB the lookup table (0 or absent: none)\n"
      "  --                       end of options (for a formula that begins with a minus)\n"
      "  -h, --help               show this help\n"
      "\n"
      "Exit status: 0 the answer is a number, 1 it is none (\"Ошибка!\") or the database\n"
      "failed, 2 usage error.\n";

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
    const qsizetype eq = definition.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        *error = QStringLiteral("--dv '%1': expected NAME=FORMULA;SIGN;IDTAB").arg(definition);
        return std::nullopt;
    }
    const QStringList parts = definition.mid(eq + 1).split(QLatin1Char(';'));
    if (parts.size() > 3) {
        *error = QStringLiteral("--dv '%1': too many ';'").arg(definition);
        return std::nullopt;
    }
    TVarDV var;
    var.Name = definition.left(eq);
    var.Formula = parts.at(0);
    if (parts.size() > 1) {
        static const QStringList signs = {"", "<", ">", "=", "<=", ">="};
        if (!signs.contains(parts.at(1))) {
            *error = QStringLiteral("--dv '%1': SIGN must be <, >, =, <=, >= or empty")
                         .arg(definition);
            return std::nullopt;
        }
        var.Usl = parts.at(1);
    }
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
    QString separator;
    QString database;
    TVarArrayDV varsDV;
    qsizetype i = 0;
    for (; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--")) {
            ++i;
            break;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::fputs(kCalcUsage, stdout);
            return 0;
        }
        const bool takesValue = arg == QLatin1String("--decimal-separator")
                                || arg == QLatin1String("--db") || arg == QLatin1String("--dv");
        if (!takesValue) {
            if (arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
                return usageError(QStringLiteral("unknown option '%1' (put -- before a formula "
                                                 "that begins with a minus)")
                                      .arg(arg));
            }
            break;
        }
        if (i + 1 >= args.size())
            return usageError(QStringLiteral("%1 needs a value").arg(arg));
        const QString &value = args.at(++i);
        if (arg == QLatin1String("--decimal-separator")) {
            if (value != QLatin1String(".") && value != QLatin1String(","))
                return usageError(QStringLiteral("--decimal-separator must be '.' or ','"));
            separator = value;
        } else if (arg == QLatin1String("--db")) {
            database = value;
        } else {
            QString error;
            const std::optional<TVarDV> var = parseVarDV(value, &error);
            if (!var)
                return usageError(error);
            varsDV.append(*var);
        }
    }
    if (i >= args.size())
        return usageError(QStringLiteral("no formula given"));
    const QString formula = args.at(i++);
    TVarArray vars;
    for (; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usageError(QStringLiteral("expected NAME=VALUE, not '%1'").arg(arg));
        vars.append({arg.left(eq), arg.mid(eq + 1)});
    }

    if (!separator.isEmpty())
        NumberFormat::forceDecimalSeparator(separator.at(0));
    try {
        std::unique_ptr<Connection> connection;
        std::unique_ptr<DbLookupTables> tables;
        if (!database.isEmpty()) {
            Connection::OpenOptions options;
            options.target = database;
            options.requested = ShareMode::Shared;
            options.mustExist = true;
            options.access = DbAccess::ReadOnly;
            connection = Connection::open(options);
            requireCurrentModuleTables(*connection);
            tables = std::make_unique<DbLookupTables>(*connection);
        }
        TTextCalc calc(tables.get());
        calc.SetFormula(formula);
        calc.SetVars(vars);
        calc.SetVarsDV(varsDV);
        const QString answer = calc.Calculate();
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
