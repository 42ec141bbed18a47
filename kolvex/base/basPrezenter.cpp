/*
 * Holds the windows' presenter, the switch to another presenter, and the functions that report an
 * outcome through whichever presenter is set. zglosWynik updates kodWyniku and shows any status as
 * an error. powiedzWynik shows the informational text of an outcome that has no status.
 * PrezenterOkien maps each progress and question call onto the shared dialogs, and updates a
 * dialog only once it has been made.
 */
#include "basPrezenter.h"

#include "basKomunikaty.h"
#include "basOdczytKolvara.h"
#include "basOkna.h"
#include "basPort.h"
#include "basZmienne.h"
#include "diaBlad.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaProgressBar.h"
#include "diaPytanie.h"
#include "kolvex.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

// Changes only when kodZakonczenia gives a code of 0 or more.
uint8_t kodWyniku = 0;

namespace {

// The windows: the wait window, the progress dialog with its cancel question,
// the error and information dialogs, the decision dialog.
class PrezenterOkien final : public Prezenter {
public:
    void blad(const QString& tekst) override {
        odswiezOknoGlowne();
        // The progress window is closed before the modal error dialog appears.
        ukryjPostep();
        auto& dialog = okno<diaBlad>();
        dialog.lblRodzajBledu->setText(tekst);
        dialog.pokazModalnie();
    }
    void informacja(const QString& tekst) override { pokazInformacje(tekst); }
    bool okna() const override { return true; }

    void czekaj(const QString& tekst) override {
        odswiezOknoGlowne();
        pokazCzekaj(tekst);
    }
    void koniecCzekania() override { ukryjCzekaj(); }
    void etap(const QString& tekst) override { pokazPostep(tekst); }
    // Affects only a progress window that already exists; before the first stage it does nothing.
    void procent(int procent) override {
        if (auto* postep = oknoJesliJest<diaProgressBar>())
            postep->ProgressBar->setValue(procent);
    }
    void bajty(const QString& tekst) override {
        if (auto* postep = oknoJesliJest<diaProgressBar>())
            postep->lblBajty->setText(tekst);
    }
    // pokazPostep does not reset the range, so each such stage needs koniecEtapu to bring back
    // 0..100 and pytanieOdczytu; otherwise the next stage keeps the busy bar.
    void etapBezMiary(const QString& tekst, const QString& pytanie) override {
        pokazPostep(tekst);
        auto& postep = okno<diaProgressBar>();
        postep.ProgressBar->setRange(0, 0); // no measure of its work: only that it goes on
        postep.pytanie = pytanie;
    }
    void koniecEtapu() override {
        if (auto* postep = oknoJesliJest<diaProgressBar>()) {
            postep->ProgressBar->setRange(0, 100);
            postep->pytanie = diaProgressBar::pytanieOdczytu;
        }
        ukryjPostep();
        odswiezOknoGlowne();
    }
    void obsluz() override { QCoreApplication::processEvents(); }
    void podtrzymanie(bool wlacz) override { ustawTimStay(wlacz); }

    // Reset before each question, so an earlier answer is not taken as this one.
    void nowePytanie() override { basZmienne.odpowiedzPytania = QStringLiteral("NIE"); }
    // A signal that stops a command counts as the user's "&Tak".
    bool przerwac() override {
        return jestTak(basZmienne.odpowiedzPytania) || basZmienne.zatrzymanie;
    }
    void koniecPytania() override {
        if (auto* pytanie = oknoJesliJest<diaPytanie>())
            pytanie->hide();
    }
    bool potwierdzKasowanie(const QString& ostrzezenie) override {
        auto& decyzja = okno<diaOkienkoDecyzyjne>();
        decyzja.przygotuj(ostrzezenie, QStringLiteral("&Tak - chcę wykasować dane z Kolvara"));
        decyzja.pokazModalnie();
        return decyzja.potwierdzone();
    }
};

Prezenter* ustawiony = nullptr;

} // namespace

Prezenter& prezenter() {
    // Made on the first call. A presenter set with ustawPrezenter is used instead; it is not owned
    // here.
    static PrezenterOkien okna;
    return ustawiony ? *ustawiony : okna;
}

void ustawPrezenter(Prezenter* p) {
    // Only the pointer is stored; the caller keeps the object alive until it sets nullptr again.
    ustawiony = p;
}

bool zglosWynik(const Wynik& wynik) {
    // A negative code leaves the earlier kodWyniku in place.
    if (const int kod = kodZakonczenia(wynik); kod >= 0)
        kodWyniku = static_cast<uint8_t>(kod);
    // A success may carry a status too: told as an error is, the work stands.
    if (wynik.status == 0)
        return false;
    // True tells callers such as polacz that a problem was reported.
    prezenter().blad(tekstBledu(wynik));
    return true;
}

bool zglosWynik(uint8_t status, const QString& tekst) {
    if (status == 0)
        return false;
    Wynik wynik = Wynik::blad(status, tekst);
    // A port that would not open also gets a hint for its port number.
    if (status == KV3_ERR_PORT)
        wynik.wskazowka = wskazowkaPortu(basZmienne.numerPortu);
    return zglosWynik(wynik);
}

void powiedzWynik(const Wynik& wynik, bool cichy) {
    // An outcome with a status was already told by zglosWynik, so it is not told twice; an empty
    // text has nothing to tell.
    if (wynik.jestBlad() || wynik.status != 0 || wynik.tekst.isEmpty())
        return;
    // With cichy, an -O readout that succeeds shows nothing, while a cancelled one still shows its
    // text.
    if (!cichy || wynik.skutek == Skutek::Przerwane)
        prezenter().informacja(wynik.tekst);
}
