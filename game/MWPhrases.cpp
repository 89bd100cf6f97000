// Drawing a phrase, presenting it, prompting its characters; the end of a

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/GameSupport.h"
#include "game/Keystroke.h"
#include "game/MW.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Label.h"
#include "platform/Movie.h"
#include "platform/Services.h"
#include "platform/Wait.h"

// game and playing again.



#include <QLineEdit>

using game::PlayToEnd;

namespace {
// A phrase that the draw may still give: its level is not above the
// difficulty and it has not been drawn in this game.
bool AnyPhraseLeft()
{
    for (int i = 0; i < PhraseTexts.size(); ++i) {
        if (i < PhraseLevels.size() && PhraseLevels[i] <= Difficulty && i < PhraseDone.size() && !PhraseDone[i])
            return true;
    }
    return false;
}
} // namespace

void MW::DisLaPhrase()
{
    if (!GameRunning)
        return;
    LabelWelcome->setText(PhraseTexts.value(ThisPhrase));
    Refresh(true);
    PlayToEnd(Sound_startphrase());
    if (GameRunning)
        PlayToEnd(PhraseSounds->Value(ThisPhrase));
}

bool MW::AskChar()
{
    if (!GameRunning)
        return true;
    FocusAway();
    bool finished = true;
    if (Index <= Longueur) {
        Code = CodeAt(PhraseTexts.value(ThisPhrase), Index);
        WaitTicks(30);
        TypeChar();
        finished = false;
    }
    TFInput->setFocus();
    TFInputBlocked = false;
    TFInput->setCursorPosition(TFInput->text().size());
    return finished;
}

void MW::TypeChar()
{
    if (!GameRunning)
        return;
    try {
        CharSounds->Value(Code)->Play();
        LabelAskChar->setText(CharacterOf(Code));
    } catch (...) {
        // No sound for this character: a beep, and the character is not
        // shown; the check still expects it.
        Beep();
    }
}

void MW::DoScanPhrase()
{
    // 1. Whatever follows, the field is blocked and the focus away from it.
    SetTextSize(TFInput, 66);
    FocusAway();
    TFInputBlocked = true;
    LabelWelcome->setText(QString());

    // 2. The game goes on while it has phrases to give. It also ends when no
    // phrase allowed at this difficulty is left undrawn (only possible with
    // settings the difficulty window does not offer), instead of drawing for
    // ever.
    GameRunning = NbrPhrases < NbrPhrasesMax;
    if (GameRunning && !AnyPhraseLeft())
        GameRunning = false;

    if (GameRunning) {
        // 3. A random phrase, not drawn yet, whose level is allowed; one of
        // too high a level is marked and passed over.
        for (;;) {
            ThisPhrase = AuHazard->InRange(0, qint32(PhraseTexts.size()) - 1);
            if (PhraseLevels.value(ThisPhrase) > Difficulty)
                PhraseDone[ThisPhrase] = true;
            if (!PhraseDone.value(ThisPhrase))
                break;
        }
        // 4. Its presentation.
        PhraseDone[ThisPhrase] = true;
        CanvasReplay->setVisible(true);
        TFInput->setText(QString());
        LockedText.clear();
        LabelAskChar->setText(QString());
        DisLaPhrase();
        Longueur = CharacterCount(PhraseTexts.value(ThisPhrase));
        Index = 1;
        ++NbrPhrases;
        AskChar();
        TFCanChange = true;
        return;
    }

    // 5. The end of the game.
    SetTextSize(TFInput, 32);
    TFInput->setText(AllDoneText);
    TFInput->deselect();
    Refresh(true);
    CanvasRejoue->setEnabled(false);
    PlayToEnd(Sound_bravo());
    LabelAskChar->setText(QString());
    ClavierTempere()->Stop();
    CanvasRejoue->setEnabled(true);
    CanvasRejoue->setVisible(true);
    Refresh(true);
    PlayToEnd(Sound_toreplay());
    PlayToEnd(Sound_pourqitter());
    if (MovieAllowed) {
        CanvasFirstimage->setVisible(false);
        const int height = std::max(TFInput->y() - 20, 0);
        const int width = DemoMovieHeight > 0
            ? std::max(int(height * (double(DemoMovieWidth) / DemoMovieHeight)), 0)
            : 0;
        const int left = int(LabelWelcome->x() + (PlayWidth() - LabelWelcome->x() - width) / 2.0);
        MoviePlayer1->setGeometry(left, 14, width, height);
        MoviePlayer1->setVisible(true);
        MoviePlayer1->SetVolume(35);
        MoviePlayer1->Play();
    }
}

void MW::RestartGame()
{
    PhraseDone.fill(false);
    TFInput->setText(QString());
    GameRunning = true;
    NbrPhrases = 0;
    CanvasRejoue->setVisible(false);
    DoScanPhrase();
}
