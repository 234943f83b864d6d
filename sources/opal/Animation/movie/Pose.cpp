/*
 * Reads and writes a named key frame, handling the name itself and leaving the rest to the
 * KeyFrame base.
 */
#include "sources/opal/Animation/movie/Pose.h"

namespace OpalAnimation {

void Pose::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library, DisplayObject*)
{
    const Opal::DOMAttributeIterator nameAttribute = node.FindAttribute("name");
    if (nameAttribute.IsPresent())
        pose_name = nameAttribute.GetString();
    KeyFrame::ParseDOM(node, library);
}

void Pose::WriteDOM(Opal::DOMWriter* writer)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Pose");
    // An unnamed pose gets no attribute, so reading it back leaves the reader's existing name
    // alone.
    if (!pose_name.empty())
        writer->WriteAttribute("name", pose_name);
    WriteContent(writer);
    writer->StopElement();
}

}  // namespace OpalAnimation
