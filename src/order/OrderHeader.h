#pragma once

#include <QDateTime>
#include <QString>

namespace vorlan {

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

// The header values the save writes, converted (and asked about) before any statement runs.
struct OrderHeaderValues
{
    qint64 numDoc = 0;
    double skidka = 0;
};

// The order's state as the window names it: "Проект", "В работе", "Готово".
QString orderStateText(int state);

} // namespace vorlan
