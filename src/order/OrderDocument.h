#pragma once

#include "data/DataServices.h"
#include "platform/Prompter.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vorlan {

struct ModuleContext;

// What the order document needs of the module context: the current user and the user's
// settings for the cash desk and the storno service.
struct OrderSettings
{
    qint64 userId = 0;
    qint64 gDefKassa = 1;
    qint64 gIDUslStorno = 0;

    static OrderSettings fromContext(const ModuleContext &context);
};

// The order header as the window shows it: each reference holds the ID of the chosen row
// beside the text shown for it (an ID below 1 means none).
struct OrderHeader
{
    QString numDoc = QStringLiteral("1"); // edtNumDoc, as typed
    QDateTime dtDoc;                      // dtDateDoc
    int state = 0; // rgState: 0 "Проект", 1 "В работе", 2 "Готово"
    qint64 idKontra = 0;
    QString nameKontra;
    qint64 idProect = 0;
    QString nameProect;
    qint64 idTypeCena = 0;
    QString nameTypeCena;
    QString koment;
    QString pometka;
    QString skidka = QStringLiteral("0"); // leSkidka, as typed
    bool modeSkd = false;                 // cbModeSkd "без скидки"
    bool autoCalc = false;                // btnAutoCalc pressed: automatic calculation off
    bool oplata = false;                  // cbOplata
    double sumOplata = 0;                 // sOpl
    qint64 idKassa = 0;
    QString nameKassa; // stKassa: a space and the name
    qint64 idUslStorno = 0;
    QString nameUslStorno;
    qint64 idDocReal = 0;
    QString docRealLabel; // stDocReal
};

// The order document behind the order window: a new order or one loaded from
// t_PIn1GzDocZakaz, its header held until the save, its record locks, its totals. Every
// command a window forwards is a method here; messages go to the Prompter.
class OrderDocument
{
public:
    enum class SaveOutcome { NotSaved, SavedStayOpen, SavedClose };

    OrderDocument(DataServices &services, Prompter &prompter, OrderSettings settings);
    ~OrderDocument(); // releases the locks it took (FormDestroy) unless done already
    OrderDocument(const OrderDocument &) = delete;
    OrderDocument &operator=(const OrderDocument &) = delete;

    // A new order for id < 1, else the order of that ID; takes the locks.
    void LoadDocZakaz(qint64 id);

    qint64 IDDoc() const { return m_idDoc; }
    bool isNew() const { return m_idDoc < 1; }
    bool loaded() const { return m_loaded; }
    const OrderHeader &header() const { return m_header; }
    double SummaDoc() const { return m_summaDoc; }
    bool DocSaved() const { return m_docSaved; }
    bool ReadOnlyDoc() const { return m_readOnly; }
    bool DocRealProved() const { return m_docRealProved; }
    bool DocRealLocked() const { return m_docRealLocked; }
    QString caption() const { return m_caption; }
    // Lines can be added (and the materials tab shows) once the order has an ID.
    bool linesEnabled() const { return m_idDoc > 0; }
    // The commands that change the order are open; a window enables its controls by it.
    bool editable() const { return m_loaded && !m_readOnly; }

    // Header commands. Each marks the order unsaved; a read-only document refuses them and
    // returns false.
    bool setNumDoc(const QString &text);
    bool setDate(const QDate &date);
    bool setState(int state);
    bool setKoment(const QString &text);
    bool setPometka(const QString &text);
    bool setKontra(qint64 id, const QString &name);
    bool setProect(qint64 id, const QString &name);
    bool setTypeCena(qint64 id, const QString &name);
    bool btnAddKAClick();     // the counterparty picker
    bool btnAddProectClick(); // the project picker
    // leSkidkaExit and the click of cbModeSkd: the total is recomputed.
    bool setSkidka(const QString &text);
    bool setModeSkd(bool checked);

    // The total after discount of the stored lines; shown and kept as SummaDoc.
    double ReCalcSummaDoc();
    // The material total of the current line, or of the whole order with "Показать все";
    // nothing when the order has no lines.
    std::optional<double> ReCalcSummaMat(qint64 currentLine);
    void setShowAll(bool showAll) { m_showAll = showAll; }
    bool showAll() const { return m_showAll; }
    static double totalAfterDiscount(double lines, double installation, double discountPercent,
                                     bool installationOutsideDiscount);

    // btnSaveClick: validation, update or insert with the action log in one transaction.
    SaveOutcome btnSaveClick();
    // FormCloseQuery: asks to save unsaved changes; true when the window closes.
    bool FormCloseQuery();
    // FormDestroy: releases exactly the locks this document took.
    void FormDestroy();

    // Shown in the bottom bar and on the materials tab, two decimals.
    static QString formatTotal(double value);

private:
    void SetDocSaved(bool saved);
    void SetReadOnlyMode(bool readOnly);
    bool changeHeader();
    void loadNew();
    void loadExisting(qint64 id);
    void lookUpKassa();
    void lookUpStorno();
    QString lookUpName(const QString &table, qint64 id, bool *found);
    SaveOutcome saveExisting();
    SaveOutcome saveNew();

    DataServices &m_services;
    Connection &m_db;
    Prompter &m_prompter;
    OrderSettings m_settings;

    qint64 m_idDoc = -1;
    OrderHeader m_header;
    double m_summaDoc = 0;
    bool m_loaded = false;
    bool m_docSaved = false;
    bool m_readOnly = false;
    bool m_docRealProved = false;
    bool m_docRealLocked = false;
    bool m_showAll = false;
    QString m_caption = QStringLiteral("Документ: ЗАКАЗ");

    // The locks this document took, released exactly so.
    qint64 m_orderLockId = 0;
    qint64 m_docRealLockId = 0;
    bool m_destroyed = false;
};

} // namespace vorlan
