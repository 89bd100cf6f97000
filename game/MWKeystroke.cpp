// Judging every change of the input field: a right key, a wrong key with its

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/GameFonts.h"
#include "game/GameSupport.h"
#include "game/Keystroke.h"
#include "game/MW.h"
#include "game/MainWindowLayout.h"
#include "game/WCongratule.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/Label.h"
#include "platform/Wait.h"

// spoken error, a finished phrase with its reward; the error picture and the
// reward picture.



#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using game::PlayToEnd;

void MW::TFInput_TextChange()
{
    if (!GameRunning)
        return; // outside a game the field is not watched
    if (TFInputBlocked) {
        TFInput->setText(QString()); // a phrase is being presented
        return;
    }
    if (!TFCanChange) {
        // An error is being spoken: the change is undone.
        TFInput->setText(LockedText);
        TFInput->setCursorPosition(TFInput->text().size());
        return;
    }

    const Keystroke key = JudgeKeystroke(TFInput->text(), Code);
    if (key.verdict == Keystroke::Verdict::Nothing)
        return;

    if (key.verdict == Keystroke::Verdict::Right) {
        CanvasError->setVisible(false);
        ++Index;
        click()->Play();
        TFInput->setCursorPosition(TFInput->text().size());
        if (!AskChar() || TFInput->text().isEmpty())
            return;

        // The phrase is finished: the reward.
        LabelAskChar->setText(QString());
        WaitTicks(60);
        applause()->Play();
        WCongratule* reward = WCongratuleInstance();
        reward->LabelCongratule->setText(BravoText);
        // Above the welcome label, centred in the play area, on screen.
        const QPoint area = PlayArea()->mapToGlobal(QPoint(0, 0));
        reward->SetTop(area.y() + LabelWelcome->y() - reward->Height() - 10);
        reward->SetLeft(int(area.x() + LabelWelcome->x() + (PlayWidth() - LabelWelcome->x() - reward->Width()) / 2.0));
        reward->Init();
        reward->ShowModal();
        AutreImage();
        ClavierTempere()->PlayLooping();
        if (NbrPhrases == NbrPhrasesMax) {
            DoScanPhrase(); // the game's last phrase: the end of the game
        } else {
            PlayToEnd(Sound_gonext());
        }
        return;
    }

    // A wrong key: shown, spoken, then the field is put back.
    TFCanChange = false;
    LockedText = key.withoutLast;
    ShowError(CharacterOf(key.typed));
    Refresh(true);
    PlayToEnd(Sound_error());
    try {
        PlayToEnd(CharSounds->Value(key.typed));
        PlayToEnd(Sound_insteadof());
        PlayToEnd(CharSounds->Value(Code));
        TFInput->setText(LockedText);
        TFInput->setCursorPosition(TFInput->text().size());
        TFCanChange = true;
    } catch (...) {
        // A character without a sound: the phrase is abandoned for the next
        // one (or the end of the game).
        DoScanPhrase();
    }
}

void MW::ShowError(const QString& ch)
{
    QPixmap& picture = CanvasError->Backdrop();
    if (picture.isNull())
        throw NilObjectException(QStringLiteral("The error picture has no backdrop"));
    {
        QPainter g(&picture);
        g.drawPixmap(0, 0, Erreur128x128().Pixmap());
        g.setFont(GameFont(kPrintFont, 56, true));
        g.setPen(Qt::black);
        const int w = int(QFontMetricsF(g.font()).horizontalAdvance(ch));
        const int x = int((CanvasError->width() - w) / 2.0);
        const int y = int(CanvasError->height() / 2.0 + 15);
        g.drawText(x, y, ch);
    }
    CanvasError->Invalidate(true);
    CanvasError->setVisible(true);
}

void MW::AutreImage()
{
    const qint32 key = AuHazard->InRange(1, RewardPictures->Count() - 1);
    const Picture picture = RewardPictures->Value(key);
    if (picture.IsNull() || picture.Height() <= 0)
        throw NilObjectException(QStringLiteral("No reward picture under this key"));
    const int height = CanvasFirstimage->height();
    const int width = std::max(int(height * (double(picture.Width()) / picture.Height())), 0);
    const int left = CentredLeft(LabelWelcome->x(), PlayWidth(), width);
    CanvasFirstimage->setGeometry(left, CanvasFirstimage->y(), width, height);
    QPixmap backdrop(std::max(width, 1), std::max(height, 1));
    backdrop.fill(Qt::transparent);
    {
        QPainter g(&backdrop);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.drawPixmap(QRect(0, 0, width, height), picture.Pixmap());
    }
    CanvasFirstimage->SetBackdrop(backdrop);
}
