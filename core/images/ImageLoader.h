#pragma once
// Finds the images of an application's nodes.

#include <QString>

class Node;
class View;

class ImageLoader
{
public:
    explicit ImageLoader(View* view);
    void requestImage(Node* node, const QString& name, bool useCache, bool placeholder, bool iconSet, bool background);
    void cancelRequests(Node* node);
};
