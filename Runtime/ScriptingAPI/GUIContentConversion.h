// A script's QuarnEngine.GUIContent (fields text, m_Image, tooltip, in that
// order) converted into one of the immediate-mode GUI's native content
// records: the texts copied as UTF-16 (null gives empty), the image as the
// instance ID of the texture's native object (0 for none or a destroyed
// one). A null content logs the warning "GUIContent is null. Use
// GUIContent.none." and empties the record. Main thread only.
#pragma once

struct GUIContent;
struct ManagedObject;

// Fills the target and returns it.
GUIContent& GUIContentFromScript(ManagedObject* content, GUIContent& target);
