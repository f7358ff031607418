#pragma once
// One node's wish for one image, as the loader, the HTTP retrievers and the
// file transfer pass it along.

#include <QString>

class Node;

// Which of a node's requests a new request or a cancellation concerns.
enum class ImageRequestKind { All = 0, IconSets = 1, Images = 2 };

struct ImageRequest
{
    Node* node = nullptr;
    QString name;
    // The host of the name read as a URL (empty for file names).
    QString host;
    bool cache = false;
    // Show a placeholder while fetching, and the dots image when missing.
    bool placeholder = false;
    bool iconSet = false;
    bool background = false;
    // -1: never try extensions over HTTP; 0 and up: the extension reached.
    qint8 extensionStep = -1;

    bool operator==(const ImageRequest&) const = default;

    // Icon sets or plain images with this background flag, or all.
    bool isOfKind(ImageRequestKind kind, bool backgroundFlag) const
    {
        if (kind == ImageRequestKind::All)
            return true;
        return iconSet == (kind == ImageRequestKind::IconSets) && background == backgroundFlag;
    }
};
