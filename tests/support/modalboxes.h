#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers the application's modal message boxes as they come up, in order,
// and remembers what each one said. A box with no answer left is answered
// with its escape button (No / OK), as a user closing it would.
class ModalBoxAnswerer : public QObject
{
public:
    struct SeenBox
    {
        QString title;
        QString text;
        QWidget *parent = nullptr;
        bool parentVisible = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    explicit ModalBoxAnswerer(QList<QMessageBox::StandardButton> answers = {})
        : pendingAnswers(std::move(answers))
    {
        connect(&poll, &QTimer::timeout, this, &ModalBoxAnswerer::answerOpenBox);
        poll.start(5);
    }

    void answerNext(QMessageBox::StandardButton answer) { pendingAnswers.append(answer); }
    // Runs while a box is up, before it is answered, as a user acting mid-run would.
    std::function<void(QMessageBox *)> beforeAnswer;
    QList<SeenBox> seen;

private:
    void answerOpenBox()
    {
        auto *const box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == lastAnswered)
            return;
        lastAnswered = box;
        SeenBox record;
        record.title = box->windowTitle();
        record.text = box->text();
        record.parent = box->parentWidget();
        record.parentVisible = record.parent && record.parent->isVisible();
        record.icon = box->icon();
        record.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                    : QMessageBox::NoButton;
        seen.append(record);
        if (beforeAnswer)
            beforeAnswer(box);
        if (pendingAnswers.isEmpty()) {
            box->close();
            return;
        }
        QAbstractButton *const button = box->button(pendingAnswers.takeFirst());
        if (button)
            button->click();
        else
            box->close();
    }

    QList<QMessageBox::StandardButton> pendingAnswers;
    QTimer poll;
    // Guarded: the next box may be built at the address of the last one.
    QPointer<QMessageBox> lastAnswered;
};
