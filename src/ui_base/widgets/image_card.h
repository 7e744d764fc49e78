#pragma once

#include <QFrame>
#include <QPixmap>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class SpinnerRing;

// A card for one picked image (a logo, a signature): its preview, a heading,
// a line of explanation, and Upload/Change and Remove buttons. The object
// names of the preview and buttons start with `objectPrefix` ("logoPreview",
// "logoUpload", "logoRemove").
class ImageCard : public QFrame {
public:
    ImageCard(const QString& heading, const QString& line, QSize preview, QPixmap placeholder,
              const QString& objectPrefix, QWidget* parent);

    // Shows `image` (the placeholder when null); while busy the upload
    // button spins and takes no clicks.
    void display(const QPixmap& image, bool busy);

    QPushButton* upload = nullptr;
    QPushButton* remove = nullptr;
    SpinnerRing* ring = nullptr;
    QPixmap image;  // the image the owner last took; display shows what it is given

private:
    QPixmap m_placeholder;
    QLabel* m_preview = nullptr;
};
