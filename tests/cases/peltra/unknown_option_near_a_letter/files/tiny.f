old font
